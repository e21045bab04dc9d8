#pragma once
// The add-in class WPS Presentation 8 creates (Quorin.WPSV8): its own
// connection, its application's slide-show events, and its two command-bar
// receivers.

#include <memory>

#include "addin/Module.h"
#include "addin/cbEvents.h"
#include "platform/office/addin.h"

namespace quorin {

class WPSV8 final : public office::AddIn, public office::ApplicationEvents {
 public:
  explicit WPSV8(std::shared_ptr<Module> module);
  ~WPSV8() override;

  void OnConnection(office::Application& Application, office::ConnectMode, const office::AddInInstance&) override;
  void OnDisconnection(office::RemoveMode) override;
  void OnAddInsUpdate() override {}
  void OnStartupComplete() override;
  void OnBeginShutdown() override;
  office::RibbonExtensibility* Ribbon() override { return nullptr; }

  // wppApp's events.
  void SlideShowBegin(office::SlideShowWindow& Wn) override;
  void SlideShowEnd(office::Presentation& Pres) override;

  office::Application* wppApp() const { return wppApp_; }

 private:
  std::shared_ptr<Module> m_;
  office::Application* wppApp_ = nullptr;
  std::unique_ptr<office::EventBinding> wppApp_events_;
  ButtonReceiver button_right_;
  ButtonReceiver button_menu_;
};

}  // namespace quorin
