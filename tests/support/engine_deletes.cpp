// Qt WebEngine's Chromium frees some of its own objects with the size of another type (a page's web contents,
// when the page goes), which AddressSanitizer reports as new-delete-type-mismatch and aborts on. This
// compiler's sanitizer cannot suppress that report by library (its suppression file and options know only
// interceptors and ODR reports), and new_delete_type_mismatch=0 would stop the check for the program's own
// code too. So the sized delete is replaced here: a call from the engine's library goes to the unsized
// delete, every other call to the sanitizer's checked one.
#include "support/engine_deletes.h"

#if defined(__SANITIZE_ADDRESS__)

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <new>

namespace {

// The code of libQt6WebEngineCore, [begin, end); empty until excuseEngineSizedDeletes finds it.
std::atomic<std::uintptr_t> g_engineBegin{0};
std::atomic<std::uintptr_t> g_engineEnd{0};

int findEngineCode(dl_phdr_info *info, std::size_t, void *)
{
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "/libQt6WebEngineCore.so"))
        return 0;
    std::uintptr_t begin = UINTPTR_MAX;
    std::uintptr_t end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
            continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        begin = std::min(begin, start);
        end = std::max(end, std::uintptr_t(start + segment.p_memsz));
    }
    if (begin < end) {
        g_engineBegin.store(begin);
        g_engineEnd.store(end);
    }
    return 1;
}

using SizedDelete = void (*)(void *, std::size_t) noexcept;

} // namespace

void operator delete(void *p, std::size_t size) noexcept
{
    static const SizedDelete checked = reinterpret_cast<SizedDelete>(dlsym(RTLD_NEXT, "_ZdlPvm"));
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    if (!checked
        || (caller >= g_engineBegin.load(std::memory_order_relaxed)
            && caller < g_engineEnd.load(std::memory_order_relaxed)))
        ::operator delete(p);
    else
        checked(p, size);
}

void testsupport::excuseEngineSizedDeletes()
{
    dl_iterate_phdr(findEngineCode, nullptr);
}

#else

void testsupport::excuseEngineSizedDeletes() {}

#endif
