// The library's entry points: the class object of each ProgID, the
// self-registration and its removal, and whether the library may unload.

#include <memory>
#include <string>

#include "addin/Module.h"
#include "addin/Quorin32.h"
#include "addin/WPSV8.h"
#include "common/addin_names.h"
#include "platform/office/addin.h"
#include "platform/office/registration.h"
#include "platform/services/services.h"

namespace office = platform::office;
namespace reg = platform::registry;

namespace {

constexpr std::string_view kProgId32 = common::kAddinProgId;
constexpr std::string_view kProgIdV8 = common::kAddinProgIdV8;
// The class ids serve registration only; DllGetClassObject picks a class by its ProgID.
constexpr const char* kClsid32 = "{8D1F4C3E-2A6B-4E07-9C58-31B7A0E6D412}";
constexpr const char* kClsidV8 = "{8D1F4C3E-2A6B-4E07-9C58-31B7A0E6D413}";

// The module state all objects of the library share; it goes with the last
// object.
std::weak_ptr<quorin::Module> shared_module;

// Hands out the living module or builds one. The weak pointer does not keep the module alive by
// itself, and lock() tests and takes ownership in one step. While a module lives, the services and
// folder it was built with stay in force, whatever site a later call passes.
std::shared_ptr<quorin::Module> module_for(office::HostSite& site) {
  if (auto m = shared_module.lock()) return m;
  // Its address lies inside this library, so the folder can be found from the library's own
  // location; the site's install folder is used if that gives nothing.
  static const int anchor = 0;
  auto folder = platform::system::library_install_folder(site.services.environment(), &anchor);
  auto m = std::make_shared<quorin::Module>(site.services, site.running_objects,
                                            folder ? *folder : site.services.install_folder());
  shared_module = m;
  return m;
}

// One class serves both ProgIDs, and the flag picks which add-in object is made.
class Factory final : public office::ClassObject {
 public:
  explicit Factory(bool wps8) : wps8_(wps8) {}
  std::int32_t interface_version() const override { return office::kInterfaceVersion; }
  std::unique_ptr<office::AddIn> CreateInstance(office::HostSite& site) override {
    if (wps8_) return std::make_unique<quorin::WPSV8>(module_for(site));
    return std::make_unique<quorin::Quorin32>(module_for(site));
  }

 private:
  bool wps8_;
};

// These live as long as the library is loaded. DllGetClassObject hands out plain pointers to them,
// so a caller must not delete them.
Factory factory32(false);
Factory factoryV8(true);

// What the library's self-registration writes: both classes and the
// PowerPoint add-in key of Quorin.Quorin32.
office::ServerRegistration registration() {
  // Registering and unregistering both build from this, so the removal is given the same names as
  // the registration.
  return {{{std::string(kProgId32), kClsid32}, {std::string(kProgIdV8), kClsidV8}},
          {reg::kLocalMachine, std::string(office::kPowerPointAddinsKey), std::string(kProgId32),
           std::string(common::kAddinFriendlyName), std::string(common::kAddinDescription), office::kLoadAtStartup, 1}};
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t DllRegisterServer(const office::ServerSite* site) {
  return office::register_server(site, office::kInterfaceVersion, registration(), reinterpret_cast<const void*>(&DllRegisterServer));
}

__attribute__((visibility("default"))) std::int32_t DllUnregisterServer(const office::ServerSite* site) {
  return office::unregister_server(site, office::kInterfaceVersion, registration());
}

__attribute__((visibility("default"))) std::int32_t DllCanUnloadNow() {
  // The module expires with the last shared_ptr to it. The static factories hold none, so they do
  // not keep the library loaded.
  return shared_module.expired() ? office::kOk : office::kFalse;
}

__attribute__((visibility("default"))) std::int32_t DllGetClassObject(const char* progid,
                                                                      std::int32_t host_interface_version,
                                                                      std::int32_t* interface_version,
                                                                      office::ClassObject** out) {
  // Nothing is written until all three pointers are known to be set. The version and a null result
  // are then stored ahead of the comparison, so a host with another interface version still learns
  // this one and finds no stale pointer.
  if (!progid || !interface_version || !out) return office::kInvalidArgument;
  *interface_version = office::kInterfaceVersion;
  *out = nullptr;
  if (host_interface_version != office::kInterfaceVersion) return office::kInterfaceMismatch;
  // Letter case does not matter in the ProgID; an unknown one leaves the result null.
  if (office::same_name(progid, kProgId32)) *out = &factory32;
  else if (office::same_name(progid, kProgIdV8)) *out = &factoryV8;
  else return office::kClassNotAvailable;
  return office::kOk;
}

}  // extern "C"
