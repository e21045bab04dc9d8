/*
 * Builds the setup that the add-in tests share and gives them short ways to drive and inspect it.
 * The constructor makes the registry keys and the module; connect then creates the host and the
 * add-in and runs the start events. open, disconnect, form and timers rely on what connect made,
 * while the registry, file and launcher helpers work without it.
 */
#include "addin_fixture.h"

#include "common/iniset.h"

namespace addin_test {

// The recorder passes create_key on without noting it, so these two keys leave no entry in the
// log.
AddinTest::AddinTest() {
  s.registry().create_key(reg::kCurrentUser, "Velmora");
  s.registry().create_key(reg::kCurrentUser, "Software\\RIRorividez");
  m = std::make_shared<quorin::Module>(s, running, s.install_folder());
}

// Left to themselves, the members would go in the order add-in, host, module; here the fixture
// lets go of its module before the host.
AddinTest::~AddinTest() {
  addin.reset();
  m.reset();
  host.reset();
}

void AddinTest::connect(HostPath p, std::string version) {
  path = p;
  office::HostConfig config{p, version.empty() ? office::default_version(p) : version,
                            p == HostPath::powerpoint ? "/opt/Office" : "/opt/WPS Office"};
  host = std::make_unique<office::MemoryHost>(config, &running);
  office::AddInInstance instance{p == HostPath::wps8 ? "Quorin.WPSV8" : "Quorin.Quorin32", "Zorvia"};
  if (p == HostPath::wps8) {
    addin = std::make_unique<quorin::WPSV8>(m);
  } else {
    auto q = std::make_unique<quorin::Quorin32>(m);
    // The pointer is taken before the move, since addin owns the object afterwards. The WPS 8
    // branch does not set quorin32.
    quorin32 = q.get();
    addin = std::move(q);
  }
  addin->OnConnection(host->app(), office::ConnectMode::startup, instance);
  addin->OnAddInsUpdate();
  addin->OnStartupComplete();
}

// The add-in object itself stays alive, so a test can still look at it afterwards.
void AddinTest::disconnect() {
  addin->OnBeginShutdown();
  addin->OnDisconnection(office::RemoveMode::host_shutdown);
}

office::Document& AddinTest::open(std::string name, int slides) {
  std::vector<std::string> titles;
  for (int i = 1; i <= slides; ++i) titles.push_back(std::to_string(i));
  return host->app().open("/talks/" + name, titles);
}

quorin::TimerForm& AddinTest::form() {
  switch (path) {
    case HostPath::powerpoint: return *m->existing_form(quorin::FormKind::tixing);
    case HostPath::wps9: return *m->existing_form(quorin::FormKind::tixing_v9);
    case HostPath::wps8: return *m->existing_form(quorin::FormKind::tixing_v8);
  }
  throw std::logic_error("no path");
}

std::string AddinTest::timers() {
  auto& f = form();
  std::string out;
  // The string follows the timer numbers from left to right: with only Timer1 and Timer5 enabled
  // it is "10001000".
  for (auto* t : {&f.Timer1, &f.Timer2, &f.Timer3, &f.Timer4, &f.Timer5, &f.Timer6, &f.Timer7, &f.Timer8}) {
    out += t->enabled() ? '1' : '0';
  }
  return out;
}

// A stored number comes back as decimal text, so 1 and "1" look alike here; use number() where the
// stored type matters.
std::optional<std::string> AddinTest::text(std::string_view name, std::string_view key) {
  reg::Value v;
  if (s.registry().query_value(reg::kCurrentUser, key, name, v) != reg::kSuccess) return std::nullopt;
  if (auto* t = std::get_if<std::string>(&v)) return *t;
  if (auto* n = std::get_if<std::int32_t>(&v)) return std::to_string(*n);
  return std::nullopt;
}

std::optional<std::int32_t> AddinTest::number(std::string_view name, std::string_view key) {
  reg::Value v;
  if (s.registry().query_value(reg::kCurrentUser, key, name, v) != reg::kSuccess) return std::nullopt;
  // Text is not converted: a stored "1" gives nullopt.
  if (auto* n = std::get_if<std::int32_t>(&v)) return *n;
  return std::nullopt;
}

// The write goes through the recorder, so a test's own successful setup also appears in log().
void AddinTest::set(std::string_view name, const reg::Value& v, std::string_view key) {
  s.registry().create_key(reg::kCurrentUser, key);
  const std::int32_t type = std::holds_alternative<std::int32_t>(v) ? reg::kRegDword : reg::kRegSz;
  s.registry().set_value(reg::kCurrentUser, key, name, type, v);
}

void AddinTest::add_program(std::string_view name) {
  const auto file = s.install_folder() / std::string(name);
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_TRUE(s.files().write_file(file, "program"));
  s.fake_launcher().add_program(file);
}

std::vector<std::string> AddinTest::started() {
  std::vector<std::string> out;
  for (const auto& st : s.fake_launcher().starts) out.push_back(st.program.filename().string());
  return out;
}

void AddinTest::write_ini(std::string_view section, std::string_view key, std::string_view value) {
  common::ini_access(s.profile(), "write", s.install_file("TimeData.db"), section, key, value);
}

}  // namespace addin_test
