// How the host finds and loads the one module that a command needs.
#pragma once

#include <string>

namespace vistrel::host {

// lib/vistrel/ beside the bin/ folder that holds this program, or $VISTREL_MODULE_DIR.
std::string moduleDirectory();

// A loaded module; its exports are looked up by name.
class Module {
public:
    explicit Module(const std::string& name);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const { return library_ != nullptr; }
    const std::string& error() const { return error_; }
    void* symbol(const char* name) const;
    template <class Fn>
    Fn get(const char* name) const {
        return reinterpret_cast<Fn>(symbol(name));
    }

private:
    void* library_ = nullptr;
    std::string error_;
};

}  // namespace vistrel::host
