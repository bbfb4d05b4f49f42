// The compiled-script cache: a map from a key text to the holder that keeps one compiled script alive.
// A script from either compiled form is kept under stem + ".jsc"; one compiled from source under the
// engine's full path of its name; stem + ".qmx" is looked up and removed but never stored. The holder type
// is a parameter so that the key logic is tested without a script engine; the cache owns its holders and
// removing an entry destroys its holder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "manual/ScriptPaths.h"

template <class Holder>
class ScriptCache {
  public:
    // Maps a script name to the engine's full path (the search paths' answer).
    using FullPathOf = std::function<std::string(const std::string&)>;

    explicit ScriptCache(FullPathOf fullPathOf) : _fullPathOf(std::move(fullPathOf)) {}

    // The holder under stem + ".jsc", stem + ".qmx" or the full path, in that order; null for none.
    Holder* find(const std::string& path) const {
        for (const std::string& key : keysOf(path)) {
            auto it = _entries.find(key);
            if (it != _entries.end()) {
                return it->second.get();
            }
        }
        return nullptr;
    }

    // A script from one of the compiled forms, kept under stem + ".jsc".
    Holder* storeCompiled(const std::string& path, std::unique_ptr<Holder> holder) {
        return store(compiledScriptName(path), std::move(holder));
    }
    // A script compiled from source, kept under the full path of its file.
    Holder* storeSource(const std::string& fullPath, std::unique_ptr<Holder> holder) {
        return store(fullPath, std::move(holder));
    }

    // Forgets the script under all three of its keys.
    void clean(const std::string& name) {
        for (const std::string& key : keysOf(name)) {
            _entries.erase(key);
        }
    }

    // Forgets every script whose key begins with module + "/" (and that key's other forms).
    void cleanByModule(const std::string& module) {
        std::vector<std::string> matching;
        for (const auto& entry : _entries) {
            if (isKeyInModule(entry.first, module)) {
                matching.push_back(entry.first);
            }
        }
        for (const std::string& key : matching) {
            if (_entries.count(key) != 0) {
                clean(key);
            }
        }
    }

    void clear() { _entries.clear(); }
    size_t size() const { return _entries.size(); }
    bool contains(const std::string& key) const { return _entries.count(key) != 0; }

  private:
    std::vector<std::string> keysOf(const std::string& path) const {
        return {compiledScriptName(path), scrambledScriptName(path), _fullPathOf(path)};
    }

    Holder* store(const std::string& key, std::unique_ptr<Holder> holder) {
        Holder* raw = holder.get();
        _entries[key] = std::move(holder);
        return raw;
    }

    FullPathOf _fullPathOf;
    std::unordered_map<std::string, std::unique_ptr<Holder>> _entries;
};
