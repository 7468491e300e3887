// The scope settings part: the design's scope settings (core/scope_settings.h)
// as a part, so that the property bar can show them, but never on the
// design sheet: the scope view embeds one and the design file carries its
// fields after the design's own. The design holds one of its own, made
// through the maker this library installs.
#pragma once

#include <string>

#include "core/part.h"
#include "core/scope_settings.h"

class CScope;

class CScopeToolbar : public CPart, public CScopeSettings {
public:
    DECLARE_SERIAL(CScopeToolbar)

    static constexpr int kPropertyPage = 543;

    CScopeToolbar();
    ~CScopeToolbar() override;

    // The settings only (CScopeSettings::Serialize): no part fields and no
    // class record. Both overrides answer for the part and for the settings.
    void Serialize(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    void ChoosePropertyPage() override;
    std::string& GetDefaultName(std::string& out) override;
    bool HasPropertyPage() override;
    bool CanUseControlPanel(CCircuit* circuit) override;
    int GetEditDecimals(int controlId) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void OnPropertyPageClosed(int value) override;
    PropertyPageHost* GetPropertyPage() const { return propertyPage_; }

    // The first operation after the part interface: the scope view that
    // shows these settings.
    virtual void SetScope(CScope* scope);
    CScope* GetScope() const { return scope_; }

private:
    CScope* scope_ = nullptr;
    PropertyPageHost* propertyPage_ = nullptr;  // the open property page, not owned
};
