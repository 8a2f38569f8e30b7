#pragma once

#include <QtGlobal>

namespace tesmaro {

// The parts of the program whose libraries its first screen does not need (reading a PDF's pages,
// printing, QR codes, workbooks) are modules of their own, lib<tesmaro_name>.so beside the
// program's library, loaded when first used: a start then loads neither them nor the libraries
// they link, which made a large share of the time before the first frame. A module defines its
// entry with TESMARO_MODULE; a program that links a module's code itself (a fuzz target, with
// its symbols exported) is not searched further.
class LateModule {
public:
    // The interface of module `name`, loaded on first use; none, with a warning that says why,
    // when it cannot be loaded. Safe from any thread.
    template <typename Interface>
    [[nodiscard]] static const Interface *get(const char *name) {
        return static_cast<const Interface *>(load(name));
    }

private:
    [[nodiscard]] static const void *load(const char *name);
};

} // namespace tesmaro

// The entry of module `name`: returns the address of `interface`, a static object.
#define TESMARO_MODULE(name, interface)                                                                    \
    extern "C" Q_DECL_EXPORT const void *tesmaro_module_##name() { return &(interface); }
