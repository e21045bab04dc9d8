/*
 * Serves WPS 8 through command-bar buttons and application events instead of a ribbon. Connection
 * subscribes to the events and puts up the bar items, start-up loads the hidden form, and each
 * slide show's begin and end are handed to the shared timing procedures with that form.
 */
#include "addin/WPSV8.h"

#include "addin/Frm_tixing.h"
#include "addin/addin_setting.h"
#include "addin/launchers.h"
#include "addin/show_timing.h"
#include "common/zhucebiao.h"
#include "platform/services/services.h"

namespace quorin {

using common::kVelmora;

WPSV8::WPSV8(std::shared_ptr<Module> module)
    : m_(std::move(module)),
      button_right_([this] { do_showtime(*m_); }),
      button_menu_([this] { open_settings(*m_); }) {}

WPSV8::~WPSV8() = default;

void WPSV8::OnConnection(office::Application& Application, office::ConnectMode, const office::AddInInstance&) {
  Module& m = *m_;
  wppApp_ = &Application;
  guarded(m_->services.log(), [&] { wppApp_events_ = Application.Advise(*this); });
  common::reg_fallback_write(m.services, kVelmora, "dllname", std::string("32"), common::REG_SZ);
  showbutton_del_v8(m, wppApp_);
  showbutton_del_v8(m, wppApp_);
  // Adds showbutton and setmenu, then starts the clock program.
  showbutton_add_v8(m, wppApp_, button_right_, button_menu_);
}

void WPSV8::OnStartupComplete() { guarded(m_->services.log(), [&] { m_->Frm_tixing_V8(); }); }

void WPSV8::OnBeginShutdown() { m_->unload_form(FormKind::tixing_v8); }

void WPSV8::OnDisconnection(office::RemoveMode) {
  Module& m = *m_;
  // Emergency mode, a nonzero handmode, keeps the run values.
  if (is_handmode(m) == 0) delete_run_values(m);
  // The WPS 8 items stay in the host's bars; their receivers go with the
  // application.
  button_right_.release();
  button_menu_.release();
  // The event binding is dropped before the pointer is cleared, so no show event arrives without
  // an application.
  wppApp_events_.reset();
  wppApp_ = nullptr;
}

void WPSV8::SlideShowBegin(office::SlideShowWindow& Wn) {
  // Frm_tixing_V8() loads the form if it is not loaded, so a show need not wait for
  // OnStartupComplete.
  show_begin_timing(*m_, ShowCopy::wps8, wppApp_, m_->Frm_tixing_V8(), &Wn);
}

void WPSV8::SlideShowEnd(office::Presentation&) { show_end_timing(*m_, ShowCopy::wps8, wppApp_, m_->Frm_tixing_V8()); }

}  // namespace quorin
