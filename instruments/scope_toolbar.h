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
class CProbe;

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

    // --- Probes on the traces. ---
    // Whether trace i can plot the probe: its x quantity is one the probe
    // measures (or time) and so is its y quantity.
    bool TraceAcceptsProbe(int i, const CProbe* probe) const;
    // The same for the probe of that number of the scope's design (the
    // active design without a scope): true when there is no such probe,
    // false without a design.
    bool TraceAcceptsProbeNumber(int i, int number) const;

    // --- The property page (dialog 543). ---
    // The numbers, checks and lists of both traces; saving hands a changed
    // number of samples to the design and each changed trace to the scope.
    void DoPropertyExchange(PropertyExchange& dx) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;
    // Fills the six lists of each trace on the open page.
    void FillPageLists(PropertyPageHost* page);

private:
    CCircuit* PageDesign() const;
    void SelectPageLists(int i);
    void ReadPageLists(int i, int& xPrefix, int& yPrefix);

    CScope* scope_ = nullptr;
    PropertyPageHost* propertyPage_ = nullptr;  // the open property page, not owned
};
