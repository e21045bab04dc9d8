#pragma once
// The event sinks of the PowerPoint path (AutoPPT) and the WPS 9 path
// (WPSV9): each binds to the kept host application when it is created and
// hands the slide-show events to the path's copy of the show handling.

#include <memory>

#include "addin/Frm_tixing.h"
#include "addin/Module.h"
#include "addin/show_timing.h"
#include "platform/services/services.h"

namespace quorin {

class AutoPPT final : public office::ApplicationEvents {
 public:
  explicit AutoPPT(Module& m) : m_(m), PTApp(m.host_app) {
    if (PTApp) guarded(m_.services.log(), [&] { binding_ = PTApp->Advise(*this); });
  }
  void SlideShowBegin(office::SlideShowWindow& Wn) override {
    show_begin_timing(m_, ShowCopy::powerpoint, PTApp, m_.Frm_tixing(), &Wn);
  }
  void SlideShowEnd(office::Presentation&) override {
    show_end_timing(m_, ShowCopy::powerpoint, PTApp, m_.Frm_tixing());
  }

 private:
  Module& m_;
  office::Application* PTApp;
  std::unique_ptr<office::EventBinding> binding_;
};

class WPSV9 final : public office::ApplicationEvents {
 public:
  explicit WPSV9(Module& m) : m_(m), WPPV9(m.host_app_v9) {
    if (WPPV9) guarded(m_.services.log(), [&] { binding_ = WPPV9->Advise(*this); });
  }
  // The form first: loading it anew binds host_app_v9 again.
  void SlideShowBegin(office::SlideShowWindow& Wn) override {
    auto& form = m_.Frm_tixing_V9();
    show_begin_timing(m_, ShowCopy::wps9_event, m_.host_app_v9, form, &Wn);
  }
  void SlideShowEnd(office::Presentation&) override {
    auto& form = m_.Frm_tixing_V9();
    show_end_timing(m_, ShowCopy::wps9_event, m_.host_app_v9, form);
  }

 private:
  Module& m_;
  office::Application* WPPV9;
  std::unique_ptr<office::EventBinding> binding_;
};

}  // namespace quorin
