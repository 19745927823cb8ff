// Reads the instrument definitions: one "instrument N name" block per
// instrument with its synthesis recipe, loop, default volume and panning,
// volume envelope and fade-out. Build-time tool code, single-threaded.
#include <stdio.h>

#include <sstream>

#include "tools/song_compiler/song_sources.h"

namespace {

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// "C-4" as a 0-based note; -1 if malformed.
int ParseNoteName(const std::string& name) {
  XmCell cell;
  std::string ignored;
  if (!ParseScoreCell(name + " .. .. ...", &cell, &ignored) || cell.note == 0 || cell.note == 97) {
    return -1;
  }
  return cell.note - 1;
}

bool ParseEnvelope(std::istringstream& words, XmEnvelope* envelope, std::string* message) {
  std::string word;
  *envelope = XmEnvelope();
  while (words >> word) {
    size_t colon = word.find(':');
    if (colon != std::string::npos) {
      int tick = -1, value = -1;
      if (sscanf(word.c_str(), "%d:%d", &tick, &value) != 2 || tick < 0 || value < 0 ||
          value > 64) {
        *message = "envelope point '" + word + "' out of range";
        return false;
      }
      if (!envelope->points.empty() && tick <= envelope->points.back().first) {
        *message = "envelope ticks must rise";
        return false;
      }
      envelope->points.emplace_back(static_cast<uint16_t>(tick), static_cast<uint16_t>(value));
    } else if (word == "sustain") {
      int point;
      if (!(words >> point)) break;
      envelope->sustain_point = static_cast<uint8_t>(point);
      envelope->flags |= 2;
    } else if (word == "loop") {
      int first, last;
      if (!(words >> first >> last)) break;
      envelope->loop_start_point = static_cast<uint8_t>(first);
      envelope->loop_end_point = static_cast<uint8_t>(last);
      envelope->flags |= 4;
    } else if (word == "off") {
      return true;
    } else {
      *message = "unknown envelope word '" + word + "'";
      return false;
    }
  }
  int count = static_cast<int>(envelope->points.size());
  if (count < 2 || count > 12) {
    *message = "an envelope has 2..12 points (or is 'off')";
    return false;
  }
  if (((envelope->flags & 2) && envelope->sustain_point >= count) ||
      ((envelope->flags & 4) &&
       (envelope->loop_start_point > envelope->loop_end_point || envelope->loop_end_point >= count))) {
    *message = "envelope sustain or loop point beyond its points";
    return false;
  }
  envelope->flags |= 1;
  return true;
}

}  // namespace

bool ParseInstruments(const std::string& text, std::vector<InstrumentDef>* instruments,
                      std::string* error) {
  std::istringstream lines(text);
  std::string raw;
  int line_number = 0;
  InstrumentDef* current = nullptr;
  while (std::getline(lines, raw)) {
    ++line_number;
    std::string line = Trim(raw.substr(0, raw.find(';')));
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string keyword, message;
    words >> keyword;
    bool ok = true;
    if (keyword == "instrument") {
      InstrumentDef def;
      def.line = line_number;
      ok = static_cast<bool>(words >> def.number) &&
           def.number == static_cast<int>(instruments->size()) + 1;
      std::getline(words, def.name);
      def.name = Trim(def.name);
      if (!ok) message = "instruments are numbered 1, 2, ... in order";
      if (def.name.size() > 22) { ok = false; message = "a name holds at most 22 characters"; }
      instruments->push_back(def);
      current = &instruments->back();
    } else if (current == nullptr) {
      ok = false;
      message = "'" + keyword + "' before any 'instrument' line";
    } else if (keyword == "bits") {
      ok = (words >> current->bits) && (current->bits == 8 || current->bits == 16);
      if (!ok) message = "bits are 8 or 16";
    } else if (keyword == "rate") {
      ok = (words >> current->rate) && current->rate >= 1000 && current->rate <= 96000;
      if (!ok) message = "rate is 1000..96000 Hz";
    } else if (keyword == "base") {
      std::string name;
      words >> name;
      current->base_note = ParseNoteName(name);
      ok = current->base_note >= 0;
      if (!ok) message = "base is a note such as C-4";
    } else if (keyword == "synth") {
      std::string pair;
      ok = static_cast<bool>(words >> current->synth);
      while (ok && words >> pair) {
        size_t equals = pair.find('=');
        ok = equals != std::string::npos;
        if (ok) current->params[pair.substr(0, equals)] = pair.substr(equals + 1);
      }
      if (!ok) message = "synth KIND key=value ...";
    } else if (keyword == "loop") {
      std::string kind;
      words >> kind;
      if (kind == "none") current->loop = LoopKind::NONE;
      else if (kind == "forward") current->loop = LoopKind::FORWARD;
      else if (kind == "pingpong") current->loop = LoopKind::PINGPONG;
      else { ok = false; message = "loop none, forward or pingpong"; }
      double start, length;
      if (ok && words >> start >> length) {
        current->loop_start_seconds = start;
        current->loop_length_seconds = length;
      }
    } else if (keyword == "volume") {
      ok = (words >> current->volume) && current->volume >= 0 && current->volume <= 64;
      if (!ok) message = "volume is 0..64";
    } else if (keyword == "panning") {
      ok = (words >> current->panning) && current->panning >= 0 && current->panning <= 255;
      if (!ok) message = "panning is 0..255";
    } else if (keyword == "envelope") {
      ok = ParseEnvelope(words, &current->envelope, &message);
    } else if (keyword == "fadeout") {
      int fadeout;
      ok = (words >> fadeout) && fadeout >= 0 && fadeout <= 32767;
      current->fadeout = static_cast<uint16_t>(fadeout);
      if (!ok) message = "fadeout is 0..32767";
    } else {
      ok = false;
      message = "unknown line '" + line + "'";
    }
    if (!ok) {
      *error = std::to_string(line_number) + ": " + message;
      return false;
    }
  }
  for (const InstrumentDef& def : *instruments) {
    if (def.synth.empty()) {
      *error = std::to_string(def.line) + ": instrument " + def.name + " has no synth line";
      return false;
    }
  }
  return true;
}
