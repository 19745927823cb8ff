// The crafted songs of the differential test: one small song per command and
// quirk of the tracker, written as tracker rows and turned into XM files with
// the XM writer at test time. Every song carries the same instrument set
// (plain saw and square loops, envelopes, auto-vibrato, several samples, a
// finetuned sample, a one-shot sweep, a ping-pong loop). Test code.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/xm_writer/xm_writer.h"

// One pattern as rows of text, channels separated by '|'; a cell is
// "NOTE INS VOL FX" with "C-5"/"---"/"===" (key-off) as note, instrument and
// the volume byte in hex or "..", and the effect as a letter and two hex
// digits ("A0F", "E91", "X12") or "...". Missing cells are empty.
struct TrackerPattern {
  std::vector<const char*> rows;
};

struct TrackerCase {
  const char* name;
  int channels;
  int speed;
  int bpm;
  bool linear;  // false: Amiga frequencies
  std::vector<TrackerPattern> patterns;
  std::vector<uint8_t> orders;  // empty: every pattern once, in turn
  uint16_t restart_position;
};

const std::vector<TrackerCase>& TrackerCases();

// The song of a case; false with a reason when its rows do not parse.
bool BuildCaseSong(const TrackerCase& tracker_case, XmSong* song, std::string* error);
