# Cross build for the browser with Debian's emscripten: WebAssembly, with the
# page's JavaScript written by emcc and the page itself from
# shell/platform/web/page. Host tools come from a host build, as for Windows.
set(EMSCRIPTEN_SYSTEM_PROCESSOR wasm32)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Debian's emscripten runs its optimizer under the system's node, which finds
# acorn only among Debian's node modules.
set(ENV{NODE_PATH} /usr/share/nodejs)

# What emscripten's C++ library lacks of C++20, for every source file.
set(CMAKE_CXX_FLAGS_INIT "-include ${CMAKE_CURRENT_LIST_DIR}/../shell/platform/web/compat/atomic_ref.h")
