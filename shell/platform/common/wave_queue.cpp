// The wave-out header queue of wave_queue.h. Any thread that holds the queue.
#include "shell/platform/common/wave_queue.h"

#include <string.h>

#include "shell/platform/common/wave_position.h"

namespace {

// Keeps written headers as a linked list through lpNext and hands their bytes to an output as it
// asks for them. A header passes the flag checks of AcceptWaveHeader, joins the tail in
// AppendWaveHeader, is drained by TakeWaveSound and leaves marked done. When a header becomes the
// head, StartHead sets the offset and pass count that TakeWaveSound and GiveBackWaveSound then
// move. The byte counters run on across headers until ClearWaveQueue zeroes them.
void StartHead(WaveQueue& queue) {
  queue.head_offset = 0;
  WAVEHDR* head = queue.head;
  if (head != nullptr && (head->dwFlags & WHDR_BEGINLOOP) != 0) {
    queue.loops_left = head->dwLoops == 0 ? 1 : head->dwLoops;
  } else {
    queue.loops_left = 1;
  }
}

// Leaves the prepared and loop flags alone, so the writer can queue the header again without
// preparing it anew.
void MarkDone(WAVEHDR* header) {
  header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
}

}  // namespace

MMRESULT CheckWaveOpen(LPHWAVEOUT handle, UINT device_id, LPCWAVEFORMATEX format, DWORD flags) {
  if (format == nullptr || handle == nullptr) return MMSYSERR_INVALPARAM;
  if (device_id != WAVE_MAPPER && device_id != 0) return MMSYSERR_BADDEVICEID;
  if (flags != CALLBACK_NULL) return MMSYSERR_INVALPARAM;  // completion is seen in dwFlags
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
  if (LiveWaveFormat(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || header_size < sizeof(WAVEHDR) || header->lpData == nullptr) {
    return MMSYSERR_INVALPARAM;
  }
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
  if (LiveWaveFormat(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || header_size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  // The queue still links to this header by address, so its writer cannot have it back yet.
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT AcceptWaveHeader(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
  if (LiveWaveFormat(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || header_size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if ((header->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  // Clearing WHDR_DONE keeps the end of an earlier playing from being read as the end of this one.
  header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_DONE)) | WHDR_INQUEUE;
  header->lpNext = nullptr;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT handle, LPMMTIME time, UINT time_size) {
  const WAVEFORMATEX* format = LiveWaveFormat(handle);
  if (format == nullptr) return MMSYSERR_INVALHANDLE;
  if (time == nullptr || time_size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  ReportPosition(HeardWaveBytes(handle), *format, time);
  return MMSYSERR_NOERROR;
}

void AppendWaveHeader(WaveQueue& queue, WAVEHDR* header) {
  if (queue.tail != nullptr) {
    queue.tail->lpNext = header;
    queue.tail = header;
  } else {
    queue.head = queue.tail = header;
    StartHead(queue);
  }
}

// For a 100-byte looping head with loops_left 3, a request for 250 takes 100, 100 and 50 bytes,
// and leaves loops_left at 1 and head_offset at 50.
uint32_t TakeWaveSound(WaveQueue& queue, uint8_t* stream, uint32_t length) {
  uint32_t left = length;
  while (left > 0 && queue.head != nullptr) {
    WAVEHDR* head = queue.head;
    uint32_t count = head->dwBufferLength - queue.head_offset;
    if (count > left) count = left;
    if (stream != nullptr) {
      memcpy(stream, head->lpData + queue.head_offset, count);
      stream += count;
    }
    left -= count;
    queue.head_offset += count;
    queue.data_bytes += count;
    // An empty header hands over no sound, so the silence after the last sound goes on counting.
    if (count > 0) queue.silence_since_data = 0;
    if (queue.head_offset < head->dwBufferLength) continue;
    queue.head_offset = 0;
    // An empty buffer has nothing to repeat; looping it would spin here.
    if ((head->dwFlags & WHDR_ENDLOOP) != 0 && queue.loops_left > 1 && head->dwBufferLength > 0) {
      --queue.loops_left;
      continue;
    }
    // The link is read before MarkDone, since a done header is its writer's to reuse.
    queue.head = head->lpNext;
    if (queue.head == nullptr) queue.tail = nullptr;
    MarkDone(head);
    StartHead(queue);
  }
  return length - left;
}

uint32_t GiveBackWaveSound(WaveQueue& queue, uint32_t length) {
  WAVEHDR* head = queue.head;
  if (head == nullptr) return 0;
  uint32_t back = length < queue.head_offset ? length : queue.head_offset;
  queue.head_offset -= back;
  // Back across the loop's start: the loop has that pass to play again.
  DWORD loops = head->dwLoops == 0 ? 1 : head->dwLoops;
  // With a 100-byte head of 3 loops, head_offset 20 and loops_left 2, giving back 50 first takes
  // the 20, then reopens the earlier pass: loops_left becomes 3 and head_offset 70.
  if (back < length && LoopingHeadBytes(queue) > 0 && queue.loops_left < loops) {
    uint32_t more = length - back;
    if (more > head->dwBufferLength) more = head->dwBufferLength;
    ++queue.loops_left;
    queue.head_offset = head->dwBufferLength - more;
    back += more;
  }
  // The count is unsigned, so it stops at 0 instead of wrapping.
  queue.data_bytes -= back < queue.data_bytes ? back : queue.data_bytes;
  return back;
}

uint32_t LoopingHeadBytes(const WaveQueue& queue) {
  const WAVEHDR* head = queue.head;
  if (head == nullptr || (head->dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP)) !=
                             (WHDR_BEGINLOOP | WHDR_ENDLOOP)) {
    return 0;
  }
  return head->dwBufferLength;
}

void ClearWaveQueue(WaveQueue& queue) {
  for (WAVEHDR* header = queue.head; header != nullptr;) {
    WAVEHDR* next = header->lpNext;
    MarkDone(header);
    header = next;
  }
  // head_offset and loops_left may stay stale: the next append finds no tail and runs StartHead.
  queue.head = queue.tail = nullptr;
  queue.data_bytes = queue.silence_since_data = 0;
}
