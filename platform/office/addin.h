#pragma once
// The boundary between a presentation program and an add-in library.
//
// Host and add-in are built by one toolchain from one tree, so the add-in
// object is a C++ class; the library's only C symbols are its four entry
// points. Every entry point carries the interface version both sides were
// built with, and neither side touches an object of the other version.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/forms/pictures.h"
#include "platform/office/office.h"

namespace platform {
class Services;
}
namespace platform::registry {
class Registry;
}

namespace platform::office {

// Raised whenever a class in this header or office.h changes its layout.
inline constexpr std::int32_t kInterfaceVersion = 1;

// Results of the entry points.
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kFalse = 1;  // DllCanUnloadNow: objects still live
inline constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t kClassNotAvailable = static_cast<std::int32_t>(0x80040111u);
inline constexpr std::int32_t kInterfaceMismatch = static_cast<std::int32_t>(0x80040154u);
inline constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057u);

enum class ConnectMode { after_startup = 0, startup = 1, external = 2, command_line = 3 };
enum class RemoveMode { host_shutdown = 0, user_closed = 1 };

// The host's record of a loaded add-in.
struct AddInInstance {
  std::string ProgId;
  std::string Description;
};

// A ribbon control as the callbacks receive it.
struct RibbonControl {
  std::string Id;
  std::string Tag;
};

class RibbonExtensibility {
 public:
  virtual ~RibbonExtensibility() = default;
  // The custom UI description (XML), asked once per load.
  virtual std::string GetCustomUI(std::string_view ribbon_id) = 0;
  // Callbacks named in the description: onAction ...
  virtual void invoke_action(std::string_view callback, const RibbonControl& control) = 0;
  // ... and getImage; a null picture for nothing.
  virtual forms::Picture invoke_get_image(std::string_view callback, const RibbonControl& control) = 0;
};

// The add-in connection and life cycle.
class AddIn {
 public:
  virtual ~AddIn() = default;
  virtual void OnConnection(Application& application, ConnectMode mode, const AddInInstance& instance) = 0;
  virtual void OnDisconnection(RemoveMode mode) = 0;
  virtual void OnAddInsUpdate() = 0;
  virtual void OnStartupComplete() = 0;
  virtual void OnBeginShutdown() = 0;
  // The ribbon side of the object; nullptr for an add-in without one.
  virtual RibbonExtensibility* Ribbon() = 0;
};

// What the host lends the add-ins it creates: its process services (registry,
// timers on its UI thread, files, ...) and its running objects.
struct HostSite {
  Services& services;
  RunningObjects& running_objects;
};

class ClassObject {
 public:
  virtual ~ClassObject() = default;
  virtual std::int32_t interface_version() const = 0;
  virtual std::unique_ptr<AddIn> CreateInstance(HostSite& site) = 0;
};

// What a registration tool lends the library's (un)registration.
struct ServerSite {
  std::int32_t interface_version;
  registry::Registry* registry;
};

// The entry points, looked up by these names.
inline constexpr const char* kDllRegisterServer = "DllRegisterServer";
inline constexpr const char* kDllUnregisterServer = "DllUnregisterServer";
inline constexpr const char* kDllCanUnloadNow = "DllCanUnloadNow";
inline constexpr const char* kDllGetClassObject = "DllGetClassObject";

extern "C" {
// kOk, or the failure; kInterfaceMismatch when site->interface_version differs.
using DllRegisterServerFn = std::int32_t (*)(const ServerSite* site);
using DllUnregisterServerFn = std::int32_t (*)(const ServerSite* site);
// kOk when no object of the library is alive, else kFalse.
using DllCanUnloadNowFn = std::int32_t (*)();
// Always writes the library's interface version; hands out the class object
// of the ProgID only when host_interface_version equals it (else
// kInterfaceMismatch). Unknown ProgID: kClassNotAvailable. The class object
// belongs to the library.
using DllGetClassObjectFn = std::int32_t (*)(const char* progid, std::int32_t host_interface_version,
                                             std::int32_t* interface_version, ClassObject** out);
}

// "0x80004005": a result as the tools print it.
std::string result_text(std::int32_t result);

}  // namespace platform::office
