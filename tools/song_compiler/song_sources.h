// The song's two text sources as records: the score (order table, patterns of
// cells) and the instrument definitions (synthesis recipe, loop, envelope).
// Filled by the parsers, read by the synthesiser and the assembly. Build-time
// tool code, single-threaded; depends only on the XM writer's records.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "tools/xm_writer/xm_writer.h"

constexpr int SCORE_CHANNELS = 8;

struct Score {
  std::string name = "snowfield";
  int tempo = 4;
  int bpm = 122;
  int restart = 0;
  std::vector<uint8_t> orders;
  std::vector<XmPattern> patterns;  // indexed by pattern number
};

enum class LoopKind { NONE, FORWARD, PINGPONG };

struct InstrumentDef {
  int number = 0;  // 1-based, as the score names it
  std::string name;
  int line = 0;  // where the definition starts, for messages
  int bits = 8;
  double rate = 16726.0;  // Hz at which the sample is synthesised
  int base_note = 48;  // 0-based note that plays an unpitched sample at `rate`
  std::string synth;
  std::map<std::string, std::string> params;
  LoopKind loop = LoopKind::NONE;
  // Seconds; negative lets a synthesiser with a natural period loop it whole.
  double loop_start_seconds = -1.0;
  double loop_length_seconds = -1.0;
  int volume = 64;
  int panning = 128;
  XmEnvelope envelope;
  uint16_t fadeout = 0;
};

// Parsers return false and a message "LINE: what is wrong" on bad input.
bool ParseScore(const std::string& text, Score* score, std::string* error);
bool ParseInstruments(const std::string& text, std::vector<InstrumentDef>* instruments,
                      std::string* error);

// One score cell "C-4 01 40 A05" into file values; false if it is malformed or
// uses a command this replayer does not perform.
bool ParseScoreCell(const std::string& text, XmCell* cell, std::string* error);
