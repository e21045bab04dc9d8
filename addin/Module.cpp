#include "addin/Module.h"

#include "addin/AutoPPT.h"
#include "addin/Frm_tixing.h"
#include "addin/cbEvents.h"

namespace quorin {

Module::Module(platform::Services& s, office::RunningObjects& running, std::filesystem::path f)
    : services(s), running_objects(running), folder(std::move(f)) {}

Module::~Module() {
  // Receivers go before the forms, the forms before the services they use.
  cb_binding.reset();
  cb_events.reset();
  auto_ppt.reset();
  wpsv9.reset();
  for (auto& f : forms_) f.reset();
  retired_forms_.clear();
}

TimerForm& Module::form(FormKind kind) {
  auto& slot = forms_[static_cast<int>(kind)];
  if (slot && !slot->loaded()) {
    // An unloaded form comes back in its design state. The old one may still
    // be inside its own timer's handler (quit_host unloads from there), so it
    // is kept until the module goes.
    retired_forms_.push_back(std::move(slot));
  }
  if (!slot) {
    slot = std::make_unique<TimerForm>(*this, kind);
    slot->load();
  }
  return *slot;
}

void Module::unload_form(FormKind kind) {
  if (auto* f = existing_form(kind); f && f->loaded()) f->unload();
}

office::Application& app_of(office::Application* app) {
  if (!app) throw office::Error("no application object");
  return *app;
}

bool is_wps(platform::log::Log& log, office::Application* app) {
  if (!app) return false;
  try {
    return app->Path().find("WPS") != std::string::npos;
  } catch (const std::exception& e) {
    // Taken for PowerPoint, as an application without a path would be.
    platform::log::report_swallowed(log, {__FILE__, __LINE__}, e.what());
    return false;
  }
}

}  // namespace quorin
