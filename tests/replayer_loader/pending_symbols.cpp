// Weak stand-ins for symbols of pieces that are still being written (tick
// engine, output stream, resource services), so the loader tests link today.
// The real definitions override them as soon as they are linked.
#include <atomic>

#include "audio/output_stream.h"
#include "replayer/tick_engine.h"
#include "shell/platform/platform.h"
#include "shell/platform/resources/resource_table.h"

__attribute__((weak)) Module* AdvanceTick(Module* module) { return module; }
__attribute__((weak)) bool StopPlayback(Module*) { return true; }
__attribute__((weak)) std::atomic<uint8_t> mixing_busy{0};

__attribute__((weak)) HRSRC FindResourceA(HMODULE, LPCSTR name, LPCSTR type) {
  if (!IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) return nullptr;
  for (int32_t i = 0; i < embedded_resource_count; ++i) {
    const EmbeddedResource& resource = embedded_resources[i];
    if (resource.id == static_cast<int32_t>(reinterpret_cast<UINT_PTR>(name)) &&
        resource.type == static_cast<int32_t>(reinterpret_cast<UINT_PTR>(type))) {
      return reinterpret_cast<HRSRC>(const_cast<EmbeddedResource*>(&resource));
    }
  }
  return nullptr;
}
__attribute__((weak)) HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource; }
__attribute__((weak)) LPVOID LockResource(HGLOBAL resource) {
  return resource == nullptr ? nullptr
                             : const_cast<unsigned char*>(static_cast<EmbeddedResource*>(resource)->data);
}
__attribute__((weak)) DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource == nullptr ? 0 : reinterpret_cast<EmbeddedResource*>(resource)->size;
}
