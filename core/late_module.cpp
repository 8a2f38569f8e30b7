#include "core/late_module.h"

#include <QtDebug>

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

namespace tesmaro {
namespace {

using Entry = const void *(*)();

// The folder of the library (or program) this code is in: the modules are built and installed
// beside it.
std::string ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&ownFolder), &info) == 0 || info.dli_fname == nullptr) return ".";
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

Entry findEntry(const std::string &name) {
    const std::string symbol = "tesmaro_module_" + name;
    if (void *linked = dlsym(RTLD_DEFAULT, symbol.c_str())) return reinterpret_cast<Entry>(linked);
    const std::string path = ownFolder() + "/libtesmaro_" + name + ".so";
    // Kept for the life of the process: its code stays in use.
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        qWarning("LateModule: %s cannot be loaded: %s", path.c_str(), dlerror());
        return nullptr;
    }
    void *entry = dlsym(module, symbol.c_str());
    if (entry == nullptr) qWarning("LateModule: %s has no %s", path.c_str(), symbol.c_str());
    return reinterpret_cast<Entry>(entry);
}

} // namespace

const void *LateModule::load(const char *name) {
    static std::mutex mutex;
    static std::map<std::string, const void *> loaded;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = loaded.find(name); found != loaded.end()) return found->second;
    const Entry entry = findEntry(name);
    const void *interface = entry != nullptr ? entry() : nullptr;
    loaded.emplace(name, interface);
    return interface;
}

} // namespace tesmaro
