#pragma once
// The add-in class the PowerPoint and WPS 9 hosts create (Quorin.Quorin32):
// the connection and disconnection of both paths, the 64-bit edition's
// precedence on PowerPoint, and the ribbon with its callbacks.

#include <memory>
#include <string>
#include <string_view>

#include "addin/Module.h"
#include "addin/cbEvents.h"
#include "platform/office/addin.h"

namespace quorin {

class Quorin32 final : public office::AddIn, public office::RibbonExtensibility {
 public:
  explicit Quorin32(std::shared_ptr<Module> module);
  ~Quorin32() override;

  void OnConnection(office::Application& Application, office::ConnectMode, const office::AddInInstance&) override {
    AddinInstance_OnConnection(Application);
  }
  void OnDisconnection(office::RemoveMode) override { AddinInstance_OnDisconnection(); }
  void OnAddInsUpdate() override {}
  void OnStartupComplete() override {}
  void OnBeginShutdown() override {}
  office::RibbonExtensibility* Ribbon() override { return this; }

  void AddinInstance_OnConnection(office::Application& Application);
  void AddinInstance_OnDisconnection();

  // Ribbon.
  std::string GetCustomUI(std::string_view RibbonID) override;
  void invoke_action(std::string_view callback, const office::RibbonControl& control) override;
  platform::forms::Picture invoke_get_image(std::string_view callback, const office::RibbonControl& control) override;
  platform::forms::Picture GetImage(const office::RibbonControl& control);
  void mybuttons(const office::RibbonControl& control);

  Module& module() { return *m_; }

 private:
  std::shared_ptr<Module> m_;
  ButtonReceiver button_right_;
};

// The 64-bit edition's registration: Manifest and LoadBehavior of Quorin64.
struct Quorin64State {
  std::string Manifest;
  std::int32_t LoadBehavior = 0;
};
Quorin64State read_quorin64(Module& m);
// True while the 64-bit edition owns a PowerPoint 12.0 or later.
bool vsto_active(Module& m, const Quorin64State& q);

// The ribbon descriptions and the installed-program test behind them.
std::string ribbonxml_ppt(Module& m);
std::string ribbonxml_wps(Module& m);
// n 1: the settings program; 2 to 4: the sibling timer programs.
bool exe_installed(Module& m, int n);

}  // namespace quorin
