// The one header through which the program reaches the operating system.
// On Windows it is the platform's own headers. Elsewhere it declares, with the
// platform's names and documented values, exactly the Win32, WGL and winmm
// subset that the program calls; the implementations live beside this file
// (core services without SDL, windowing and sound over SDL2 or over the
// browser) or in tests/support (fakes that record calls and fail on request).
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>
#include <GL/gl.h>
#include <GL/glu.h>

// The Windows headers define these names as macros (the 16-bit FreeModule,
// GDI's DrawText, empty near and far pointer qualifiers); the program uses
// them as its own function and variable names and calls none of the macros.
#undef FreeModule
#undef DrawText
#undef near
#undef far

#else  // our own declarations

#include <stddef.h>
#include <stdint.h>

#include <GL/gl.h>
#include <GL/glu.h>
#ifdef __EMSCRIPTEN__
// WebGL's fixed-function emulation lacks some of what the passes call; the
// browser backend fills the gaps under the same names.
#include "shell/platform/web/web_gl.h"
#endif

#ifndef WINAPI
#define WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef APIENTRY
#define APIENTRY
#endif

// Basic types, sized as on 32-bit Windows where the program relies on it.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
// A fixed 32 bits, since `unsigned long` has 64 on 64-bit Linux; counts that must wrap at 2^32 and
// the record layouts below rely on it.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
// As wide as a pointer, so an address or a small integer id survives the cast both ways.
typedef uintptr_t UINT_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef UINT MMRESULT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles are opaque pointers to records the implementation owns.
typedef void* HANDLE;
// Pointers to distinct struct tags, so the compiler refuses an HDC where an HWND is due; a plain
// HANDLE, being void*, takes any of them.
typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HGLRC__* HGLRC;
typedef struct HINSTANCE__* HINSTANCE;
// The same type as HINSTANCE, so what GetModuleHandleA returns can go straight into hInstance.
typedef HINSTANCE HMODULE;
typedef struct HICON__* HICON;
typedef HICON HCURSOR;
typedef struct HBRUSH__* HBRUSH;
typedef struct HMENU__* HMENU;
typedef struct HGDIOBJ__* HGDIOBJ;
typedef HGDIOBJ HBITMAP;
typedef struct HRSRC__* HRSRC;
typedef void* HGLOBAL;
typedef struct HWAVEOUT__* HWAVEOUT;
typedef HWAVEOUT* LPHWAVEOUT;

// The two halves overlay QuadPart in little-endian order: the low 32 bits come first.
typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  int64_t QuadPart;
} LARGE_INTEGER;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT;

// Right and bottom lie just outside the area, so the width is right - left with nothing added.
typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;

// The result is unsigned. A packed 0x01E00280 gives 640 here and 480 from HIWORD; a value that may
// be negative has to be cast to a signed 16-bit type first.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// Each half is cut to 16 bits before they are joined, so a negative `low` cannot spill into the
// high half: MAKELONG(-1, 0) is 0x0000FFFF.
#define MAKELONG(low, high) ((LONG)(((WORD)(low)) | (((DWORD)((WORD)(high))) << 16)))
// The step through DWORD stops sign extension into a 64-bit WPARAM: a high word of 0x8000 gives
// 0x80000000, with the upper half clear.
#define MAKEWPARAM(low, high) ((WPARAM)(DWORD)MAKELONG(low, high))
// The pointer carries a number and must not be read through; test with IS_INTRESOURCE before
// treating such a name as a string.
#define MAKEINTRESOURCEA(i) ((LPSTR)((UINT_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// True for values below 65536, which includes null.
#define IS_INTRESOURCE(r) ((((UINT_PTR)(r)) >> 16) == 0)

// Messages and the window procedure.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *LPMSG;

#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
// Made by TranslateMessage from a key-down message, so a loop that skips that call gets no
// characters.
#define WM_CHAR 0x0102
// Sent in place of WM_KEYDOWN while Alt is held, and for F10.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCOMMAND 0x0112

// Found in the low word of WM_ACTIVATE's wParam; the high word tells whether the window is
// minimized.
#define WA_INACTIVE 0
#define WA_ACTIVE 1

// Windows uses the low four bits of WM_SYSCOMMAND's wParam itself, so mask it with 0xFFF0 before
// comparing it with these.
#define SC_SIZE 0xF000
#define SC_MINIMIZE 0xF020
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_SCREENSAVE 0xF140
#define SC_MONITORPOWER 0xF170

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Virtual-key codes. Letters and digits are their ASCII capitals.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The Alt key.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
// The function keys are consecutive, so key n is VK_F1 + n - 1: F12 is 0x70 + 11 = 0x7B.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B

// Returns at once, with FALSE when nothing waits. WM_QUIT also returns TRUE, so the caller has to
// look at `message` to see the end of the program.
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filter_min, UINT filter_max, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exit_code);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Message boxes.
#define MB_OK 0x00000000L
// The button sets are numbers in the low four bits, not flags to combine. One of them is joined
// with one icon: MB_YESNO | MB_ICONQUESTION is 0x24.
#define MB_OKCANCEL 0x00000001L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION 0x00000040L
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Screen and display mode.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

// Bits of dmFields that say which members of the mode record hold a request.
#define DM_BITSPERPEL 0x00040000L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L
#define DM_DISPLAYFREQUENCY 0x00400000L

#define CDS_FULLSCREEN 0x00000004
#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_RESTART 1
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

// The display-mode record in its 148-byte layout (no panning fields).
typedef struct _devicemodeA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  // Both arms take 16 bytes, eight shorts or a POINT and two DWORDs, so the members after the
  // union keep their offsets whichever is used.
  union {
    struct {
      short dmOrientation;
      short dmPaperSize;
      short dmPaperLength;
      short dmPaperWidth;
      short dmScale;
      short dmCopies;
      short dmDefaultSource;
      short dmPrintQuality;
    } printer;
    struct {
      POINT dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    } display;
  } u1;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  // Starts at byte 70 and ends at 102; dmLogPixels then fills up to 104, so the DWORDs that follow
  // need no padding.
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
} DEVMODEA, *LPDEVMODEA;

int GetSystemMetrics(int index);
// On Windows a null mode with flags 0 brings back the desktop's stored mode.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
// On Windows this moves a counter and returns it; the cursor shows while the count is 0 or more,
// so hides and shows must balance.
int ShowCursor(BOOL show);

// Window classes and windows.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_OWNDC 0x0020

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER and WS_DLGFRAME together. Test with (style & WS_CAPTION) == WS_CAPTION,
// since a plain nonzero test also accepts a window that has only a border.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_APPWINDOW 0x00040000L

#define SW_HIDE 0
#define SW_SHOW 5

// An id in pointer form; LoadCursorA compares the pointer value and reads no string.
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// RegisterClassA refuses a record without lpfnWndProc or with an id for a name. It keeps its own
// copy of the record and the name, so the caller's may go away afterwards.
typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA;

typedef WORD ATOM;

HMODULE GetModuleHandleA(LPCSTR module_name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Returns 0 on failure, including a name already registered or a full table. Otherwise the atom is
// 0xC000 plus the table slot.
ATOM RegisterClassA(const WNDCLASSA* window_class);
// Give the same instance as at registration, and destroy the class's windows first; otherwise it
// returns FALSE and the class stays.
BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE instance);
// Turns a wanted client area into the outer rectangle. With WS_OVERLAPPEDWINDOW, 0,0,640,480
// becomes -4,-23,644,484 by the sizes in window_frame.h: a frame of 4 on each side and a caption
// of 19 on top.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style);
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL ShowWindow(HWND window, int show_command);
BOOL SetForegroundWindow(HWND window);
HWND SetFocus(HWND window);

// Drawing surface and the GL context.
#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_STEREO 0x00000002
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0

// The twenty single bytes between dwFlags and dwLayerMask keep the later DWORDs aligned, so the
// record is 40 bytes.
typedef struct tagPIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR;

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC device_context);
int ChoosePixelFormat(HDC device_context, const PIXELFORMATDESCRIPTOR* descriptor);
// Has to come before wglCreateContext on the same device context; on Windows a window's pixel
// format can be set only once.
BOOL SetPixelFormat(HDC device_context, int format, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL SwapBuffers(HDC device_context);
HGLRC wglCreateContext(HDC device_context);
// GL calls act on the context current in the calling thread, so this must succeed before the first
// of them.
BOOL wglMakeCurrent(HDC device_context, HGLRC render_context);
BOOL wglDeleteContext(HGLRC render_context);

// Resources.
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define LR_DEFAULTCOLOR 0x00000000
#define LR_CREATEDIBSECTION 0x00002000

#define BI_RGB 0L

// 40 bytes, the value biSize holds for this form. A positive biHeight means rows stored bottom up.
// Each row is padded to a multiple of 4 bytes: 5 pixels of 24 bits take 16 bytes, not 15.
typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;

// Step from row to row by bmWidthBytes, which includes padding, rather than by a figure worked out
// from bmWidth.
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP;

// The order is FindResourceA, LoadResource, LockResource. SizeofResource takes the HRSRC found
// here, not the loaded handle.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resource_data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
int GetObjectA(HANDLE object, int size, LPVOID out);
BOOL DeleteObject(HGDIOBJ object);

// Memory.
#define GMEM_FIXED 0x0000
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// The core version returns the block's own address, so no lock step is needed, and null when
// memory runs out. Without GMEM_ZEROINIT the contents are undefined.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalFree(HGLOBAL block);

// Time.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Only differences mean anything, divided by the frequency: at the core version's 1000000000 a
// second, 16000000 counts are 16 ms.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);

// Threads.
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_HIGHEST 2
// The core SetThreadPriority changes scheduling only from this value up; lower ones return TRUE
// and do nothing.
#define THREAD_PRIORITY_TIME_CRITICAL 15

typedef struct _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);

// The core version ignores `security` and `flags`, so the thread starts at once. Its record is
// freed only by CloseHandle, so each handle needs closing exactly once.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD thread_id);
// In the core version TRUE does not prove that the priority was raised: a refused real-time
// request also returns TRUE.
BOOL SetThreadPriority(HANDLE thread, int priority);
// Our implementation joins a thread handle's thread when the handle is closed.
BOOL CloseHandle(HANDLE object);
void Sleep(DWORD milliseconds);

// Wave-out.
#define WAVE_MAPPER ((UINT)-1)
#define WAVE_FORMAT_PCM 1
#define CALLBACK_NULL 0x00000000L

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

// The queue sets and clears WHDR_DONE and WHDR_INQUEUE as a header plays; the loop flags are the
// writer's, and a header repeats only when it carries both.
#define WHDR_DONE 0x00000001
#define WHDR_PREPARED 0x00000002
#define WHDR_BEGINLOOP 0x00000004
#define WHDR_ENDLOOP 0x00000008
#define WHDR_INQUEUE 0x00000010

#define TIME_MS 0x0001
#define TIME_SAMPLES 0x0002
#define TIME_BYTES 0x0004

// The sizes depend on each other: 16-bit stereo has nBlockAlign 2 * 16 / 8 = 4, and at 44100
// samples a second nAvgBytesPerSec is 176400.
typedef struct tWAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
} WAVEFORMATEX;
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

// The queue holds the header by address, so it and its data have to stay in place until WHDR_DONE
// is set.
typedef struct wavehdr_tag {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  // The total number of passes, not of repeats; the queue takes 0 as 1.
  DWORD dwLoops;
  struct wavehdr_tag* lpNext;
  DWORD_PTR reserved;
} WAVEHDR, *LPWAVEHDR;

// wType is both request and answer: set it before the call and read it again afterwards, since an
// unsupported unit comes back as bytes.
typedef struct mmtime_tag {
  UINT wType;
  union {
    DWORD ms;
    DWORD sample;
    DWORD cb;
    DWORD ticks;
  } u;
} MMTIME, *LPMMTIME;

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT device_id, LPCWAVEFORMATEX format,
                     DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT header_size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT header_size);
// Takes only a prepared header that is not already queued; a header that has played can be written
// again as it is.
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT header_size);
MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT time_size);
// Marks the queued headers done, which lets waveOutUnprepareHeader accept them; call it before
// unpreparing buffers that may still be playing.
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutClose(HWAVEOUT device);

#endif  // _WIN32
