#include "instruments/scope_toolbar.h"

#include "core/circuit.h"
#include "platform/string_table.h"

IMPLEMENT_SERIAL(CScopeToolbar, CPart, 4)

namespace {
constexpr int kIdsGraph = 59142;
constexpr int kIdNumberOfSamples = 40112;

// The design's own settings are a settings part.
const bool kSettingsPartMakerInstalled = [] {
    SetScopeSettingsMaker([]() -> std::unique_ptr<CScopeSettings> { return std::make_unique<CScopeToolbar>(); });
    return true;
}();
}  // namespace

// The design's side of its settings part (core/circuit.h): the maker above
// made the design's own, and only a settings part is ever attached.
CScopeToolbar& CCircuit::GetScopeSettings() { return static_cast<CScopeToolbar&>(GetScopeFields()); }
void CCircuit::AttachScopeSettings(CScopeToolbar* open) { AttachScopeFields(open); }

CScopeToolbar::CScopeToolbar() = default;

CScopeToolbar::~CScopeToolbar() = default;

void CScopeToolbar::Serialize(CArchive& ar) { CScopeSettings::Serialize(ar); }

void CScopeToolbar::SetScope(CScope* scope) { scope_ = scope; }

void CScopeToolbar::AfterLoad(CCircuit*, int) {}

void CScopeToolbar::ChoosePropertyPage() { propertyPageId = kPropertyPage; }

std::string& CScopeToolbar::GetDefaultName(std::string& out) {
    out = LoadStringResource(kIdsGraph);
    return out;
}

void CScopeToolbar::InitPropertyPage(PropertyPageHost* page) { propertyPage_ = page; }
void CScopeToolbar::OnPropertyPageClosed(int) { propertyPage_ = nullptr; }

bool CScopeToolbar::HasPropertyPage() { return true; }
bool CScopeToolbar::CanUseControlPanel(CCircuit*) { return true; }

int CScopeToolbar::GetEditDecimals(int controlId) {
    return controlId == kIdNumberOfSamples ? 0 : CPart::GetEditDecimals(controlId);
}
