// Reads the tracker-style score: header lines, then patterns of row lines with
// eight tracks of "note instrument volume effect". Build-time tool code,
// single-threaded; the notation itself is documented at the top of the score.
#include <string.h>

#include <sstream>

#include "tools/song_compiler/song_sources.h"

namespace {

// Turns the score text into a Score in one pass over its lines. ParseScore drops comments, takes a
// line with a bar in it as a row of the current pattern and other non-empty lines as a keyword
// with its values. ParseScoreCell splits one track into four fields and gives each to its own
// field parser. The first failure ends the parse: Fail stores the message and returns false, and
// ParseScore puts line and track numbers in front of a cell's message. The Score fills up as lines
// are read, so after a failure it holds whatever was parsed before.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Lower-case letters are refused too: A05 is an effect, a05 is an error.
  return -1;
}

int DecimalDigit(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool Fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

// Notes are stored as octave * 12 + semitone + 1, which leaves 0 for an empty field: C-0 is 1, C-4
// is 49 and B-7 is 96. Key-off takes the next value, 97.
bool ParseNote(const std::string& field, uint8_t* note, std::string* error) {
  if (field == "---") { *note = 0; return true; }
  if (field == "===") { *note = 97; return true; }
  // Two characters per semitone, so F#, semitone 6, starts at index 12.
  static const char* NAMES = "C-C#D-D#E-F-F#G-G#A-A#B-";
  if (field.size() == 3) {
    for (int semitone = 0; semitone < 12; ++semitone) {
      if (field[0] == NAMES[semitone * 2] && field[1] == NAMES[semitone * 2 + 1]) {
        int octave = DecimalDigit(field[2]);
        if (octave < 0 || octave > 7) break;
        *note = static_cast<uint8_t>(octave * 12 + semitone + 1);
        return true;
      }
    }
  }
  return Fail(error, "bad note '" + field + "' (C-0..B-7, --- or ===)");
}

bool ParseInstrumentField(const std::string& field, uint8_t* instrument, std::string* error) {
  if (field == "..") { *instrument = 0; return true; }
  if (field.size() == 2 && DecimalDigit(field[0]) >= 0 && DecimalDigit(field[1]) >= 0) {
    int number = DecimalDigit(field[0]) * 10 + DecimalDigit(field[1]);
    // 00 ends in the error below, because a stored 0 already means that the cell names no
    // instrument.
    if (number >= 1) { *instrument = static_cast<uint8_t>(number); return true; }
  }
  return Fail(error, "bad instrument '" + field + "' (01..99 or ..)");
}

bool ParseVolumeField(const std::string& field, uint8_t* volume, std::string* error) {
  if (field == "..") { *volume = 0; return true; }
  if (field.size() == 2) {
    int hi = HexDigit(field[0]), lo = HexDigit(field[1]);
    // A plain volume is stored with 0x10 added, which keeps 00 (0x10) apart from the empty field's
    // 0. 40 becomes 0x50; 41 passes the digit test but not the limit.
    if (field[0] >= '0' && field[0] <= '4' && lo >= 0 && hi * 16 + lo <= 0x40) {
      *volume = static_cast<uint8_t>(0x10 + hi * 16 + lo);
      return true;
    }
    // A command's position here gives its high nibble, counted from 6: u3 has index 3 and becomes
    // 0x93, and M, at index 9, starts at 0xF0. Reordering the string would change the stored
    // bytes.
    static const char COMMANDS[] = "-+duSVP<>M";
    const char* found = lo >= 0 ? strchr(COMMANDS, field[0]) : nullptr;
    if (found != nullptr && *found != 0) {
      *volume = static_cast<uint8_t>(0x60 + (found - COMMANDS) * 16 + lo);
      return true;
    }
  }
  return Fail(error, "bad volume column '" + field + "' (00..40, -x +x dx ux Sx Vx Px <x >x Mx, ..)");
}

bool ParseEffectField(const std::string& field, uint8_t* effect, uint8_t* param,
                      std::string* error) {
  if (field == "...") { *effect = 0; *param = 0; return true; }
  if (field.size() == 3) {
    int hi = HexDigit(field[1]), lo = HexDigit(field[2]);
    // Only what the replayer performs: 0 1 2 3 4 8 A C D, and K (20) key-off.
    int number = field[0] == 'K' ? 20 : HexDigit(field[0]);
    bool performed = number == 0 || number == 1 || number == 2 || number == 3 || number == 4 ||
                     number == 8 || number == 10 || number == 12 || number == 13 || number == 20;
    if (hi >= 0 && lo >= 0 && performed) {
      // The row is written in decimal but stored one digit per nibble: D12 means row 12 and is
      // kept as 0x12. D1A fails on its last digit, D64 on the limit.
      if (number == 13 && (hi * 10 + lo > 63 || lo > 9)) {
        return Fail(error, "pattern break '" + field + "' names no row (D00..D63)");
      }
      if (number == 12 && hi * 16 + lo > 64) {
        return Fail(error, "set volume '" + field + "' above 64");
      }
      *effect = static_cast<uint8_t>(number);
      *param = static_cast<uint8_t>(hi * 16 + lo);
      return true;
    }
  }
  return Fail(error, "bad or unperformed effect '" + field +
                         "' (0xy 1xx 2xx 3xx 4xy 8xx Axy Cxx Dxx Kxx, ...)");
}

}  // namespace

bool ParseScoreCell(const std::string& text, XmCell* cell, std::string* error) {
  std::istringstream in(text);
  std::string note, instrument, volume, effect, extra;
  if (!(in >> note >> instrument >> volume >> effect) || (in >> extra)) {
    return Fail(error, "a track needs four fields: note instrument volume effect, got '" +
                           Trim(text) + "'");
  }
  // Parsed into a local first, so the caller's cell stays untouched when a field is bad.
  XmCell parsed;
  if (!ParseNote(note, &parsed.note, error) ||
      !ParseInstrumentField(instrument, &parsed.instrument, error) ||
      !ParseVolumeField(volume, &parsed.volume_command, error) ||
      !ParseEffectField(effect, &parsed.effect, &parsed.effect_param, error)) {
    return false;
  }
  *cell = parsed;
  return true;
}

bool ParseScore(const std::string& text, Score* score, std::string* error) {
  std::istringstream lines(text);
  std::string raw;
  int line_number = 0;
  XmPattern* pattern = nullptr;
  auto fail = [&](const std::string& message) {
    return Fail(error, std::to_string(line_number) + ": " + message);
  };
  while (std::getline(lines, raw)) {
    ++line_number;
    // Without a ';' find returns npos, and substr then keeps the whole line.
    std::string line = Trim(raw.substr(0, raw.find(';')));
    if (line.empty()) continue;
    // Since a bar alone marks a row, no keyword line can contain one, not even the song's name.
    if (line.find('|') != std::string::npos) {
      if (pattern == nullptr) return fail("row before any 'pattern' line");
      int row = pattern->rows;
      size_t colon = line.find(':');
      if (colon != std::string::npos && colon < line.find('|')) {
        // An optional row label guards against rows that slipped.
        if (Trim(line.substr(0, colon)) != std::to_string(row)) {
          return fail("row label '" + Trim(line.substr(0, colon)) + "' where row " +
                      std::to_string(row) + " is due");
        }
        line = line.substr(colon + 1);
      }
      std::vector<std::string> tracks;
      size_t start = 0;
      for (;;) {
        size_t bar = line.find('|', start);
        tracks.push_back(line.substr(start, bar == std::string::npos ? bar : bar - start));
        // The piece after the last bar counts as a track, so eight tracks take seven bars; a
        // closing bar would add an empty ninth.
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
      if (static_cast<int>(tracks.size()) != SCORE_CHANNELS) {
        return fail("a row has " + std::to_string(SCORE_CHANNELS) + " tracks, this one " +
                    std::to_string(tracks.size()));
      }
      for (int channel = 0; channel < SCORE_CHANNELS; ++channel) {
        XmCell cell;
        std::string message;
        if (!ParseScoreCell(tracks[channel], &cell, &message)) {
          return fail("track " + std::to_string(channel) + ": " + message);
        }
        // Cells lie row after row, eight to a row. AssembleSong recovers row and channel from the
        // index alone.
        pattern->cells.push_back(cell);
      }
      if (++pattern->rows > 256) return fail("a pattern holds at most 256 rows");
      continue;
    }
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "pattern") {
      int number = -1;
      if (!(words >> number) || number != static_cast<int>(score->patterns.size())) {
        return fail("patterns are numbered 0, 1, ... in order");
      }
      score->patterns.emplace_back();
      // emplace_back may move the patterns in memory, so the pointer is taken again each time.
      pattern = &score->patterns.back();
      pattern->rows = 0;
    } else if (keyword == "order") {
      // An int, because extracting into a uint8_t would read a single character instead of a
      // number.
      int entry;
      score->orders.clear();
      while (words >> entry) {
        if (entry < 0 || entry > 255) return fail("order entries are 0..255");
        score->orders.push_back(static_cast<uint8_t>(entry));
      }
    } else if (keyword == "name") {
      std::getline(words, score->name);
      score->name = Trim(score->name);
    } else if (keyword == "tempo" || keyword == "bpm" || keyword == "restart") {
      int value;
      if (!(words >> value) || value < 0 || value > 255) return fail(keyword + " needs 0..255");
      (keyword == "tempo" ? score->tempo : keyword == "bpm" ? score->bpm : score->restart) = value;
    } else {
      return fail("unknown line '" + line + "'");
    }
  }
  if (score->orders.empty()) return Fail(error, "the score has no 'order' line");
  // This waits for the end of the text because an order line may precede the patterns it names.
  // AssembleSong indexes patterns by these entries without a check of its own.
  for (uint8_t entry : score->orders) {
    if (entry >= score->patterns.size()) {
      return Fail(error, "order names pattern " + std::to_string(entry) + ", which is missing");
    }
  }
  for (const XmPattern& each : score->patterns) {
    if (each.rows == 0) return Fail(error, "a pattern has no rows");
  }
  return true;
}
