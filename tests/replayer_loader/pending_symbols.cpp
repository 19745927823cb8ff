// Weak stand-ins for the resource services while their library is being
// written, over the test's own embedded_resources table. The real
// definitions override them as soon as they are linked.
#include "shell/platform/platform.h"
#include "shell/platform/resources/resource_table.h"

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
