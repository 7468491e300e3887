/*
 * Builds class records at run time for one C++ class that poses as seven part kinds, and installs
 * circuit hooks that read their answers from its fields. The kind held by each object selects its
 * record, so code that sorts parts by class name sees different classes. Records are made on first
 * use and kept in a table shared by the constructor, GetRuntimeClass and the registration
 * function.
 */
#include "support/core/test_parts.h"

#include "platform/archive.h"

namespace {
struct KindInfo {
    const char* name;
    const char* realBase;
};
// Indexed by the value of TestPartKind, so the rows must keep the order of that enum: Wire is 3
// and finds "CTestWire" here.
constexpr KindInfo kKinds[] = {
    {"CTestComponent", "CComponent"}, {"CTestMechComp", "CMechComp"},   {"CTestCtrlBlock", "CCtrlBlock"},
    {"CTestWire", "CWire"},           {"CTestProbe", "CProbe"},         {"CTestFlowObject", "CFlowObject"},
    {"CTestRail", "CCtrlBlockRail"},
};

// The record of a real kind, or a stand-in record without a factory.
const CRuntimeClass* KindBase(const char* name, const CRuntimeClass* base) {
    if (const CRuntimeClass* real = CRuntimeClass::FromName(name)) return real;
    return new CRuntimeClass(name, 0xFFFF, nullptr, base);
}

// A factory takes no arguments, so the kind is fixed as a template argument, one instance per
// kind.
template <int K>
CObject* CreateTestPart() {
    return new CTestPart(static_cast<TestPartKind>(K));
}

const CRuntimeClass* MakeRecord(int k) {
    const CRuntimeClass* component = KindBase("CComponent", RUNTIME_CLASS(CPartCircuit));
    const CRuntimeClass* base = nullptr;
    switch (static_cast<TestPartKind>(k)) {
        case TestPartKind::Component: base = component; break;
        case TestPartKind::MechComp: base = KindBase("CMechComp", component); break;
        case TestPartKind::CtrlBlock: base = KindBase("CCtrlBlock", component); break;
        case TestPartKind::Wire: base = KindBase("CWire", RUNTIME_CLASS(CPartCircuit)); break;
        case TestPartKind::Probe: base = KindBase("CProbe", RUNTIME_CLASS(CPart)); break;
        case TestPartKind::FlowObject: base = KindBase("CFlowObject", RUNTIME_CLASS(CPartCircuit)); break;
        case TestPartKind::Rail: base = KindBase("CCtrlBlockRail", component); break;
    }
    // Must also follow the enum order, since k picks both the name and the factory; a new kind
    // needs an entry here, in kKinds and in the switch.
    static constexpr CRuntimeClass::CreateFn kCreate[] = {
        &CreateTestPart<0>, &CreateTestPart<1>, &CreateTestPart<2>, &CreateTestPart<3>,
        &CreateTestPart<4>, &CreateTestPart<5>, &CreateTestPart<6>,
    };
    return new CRuntimeClass(kKinds[k].name, 1, kCreate[k], base);
}

const CRuntimeClass* Record(int k) {
    static const CRuntimeClass* records[std::size(kKinds)] = {};
    if (!records[k]) {
        // An already known record is reused rather than made a second time under the same name.
        if (const CRuntimeClass* existing = CRuntimeClass::FromName(kKinds[k].name))
            records[k] = existing;
        else
            records[k] = MakeRecord(k);
    }
    return records[k];
}

CTestPart* AsTestPart(CPart* p) { return dynamic_cast<CTestPart*>(p); }
}  // namespace

// Asking for the record here makes it exist as soon as the first part of that kind does.
CTestPart::CTestPart(TestPartKind k) : kind(k) { Record(static_cast<int>(k)); }

const CRuntimeClass* CTestPart::GetRuntimeClass() const { return Record(static_cast<int>(kind)); }

void CTestPart::Serialize(CArchive& ar) {
    CPartCircuit::Serialize(ar);
    if (ar.IsStoring()) {
        // Loading must read these four in the same order. The casts to int32_t fix the stored
        // width, and the call counters are left out.
        ar << static_cast<int32_t>(elementKind) << number << static_cast<int32_t>(colour) << static_cast<int32_t>(node);
    } else {
        int32_t k, c, n;
        ar >> k >> number >> c >> n;
        elementKind = k;
        colour = c;
        node = n;
    }
}

void CTestPart::RenumberNode(int from, int to) {
    // Renumbers this part's own node, which the base class knows nothing of, before passing the
    // change on.
    if (node == from) node = to;
    CPartCircuit::RenumberNode(from, to);
}

void CTestPart::OnRemoved() {
    ++removedCalls;
    CPartCircuit::OnRemoved();
}

const CRuntimeClass* TestPartClass(TestPartKind kind) { return Record(static_cast<int>(kind)); }

void RegisterTestPartClasses() {
    for (size_t k = 0; k < std::size(kKinds); ++k) Record(static_cast<int>(k));
}

CTestPart* NewTestComponent(int elementKind, uint32_t number, const CRect& bounds) {
    auto* p = new CTestPart(TestPartKind::Component);
    p->elementKind = elementKind;
    p->number = number;
    p->bounds = bounds;
    return p;
}

CTestPart* NewTestPart(TestPartKind kind, const CRect& bounds) {
    auto* p = new CTestPart(kind);
    p->bounds = bounds;
    return p;
}

// The previous hooks are copied before the new set replaces them. The new set starts from a
// default CircuitPartHooks, so hooks not assigned below do not carry over. Nested scopes must end
// in reverse order, or an older set comes back too early.
ScopedTestPartHooks::ScopedTestPartHooks() : saved_(GetCircuitPartHooks()) {
    CircuitPartHooks h;
    h.elementKind = [](CPart* p) {
        CTestPart* t = AsTestPart(p);
        return t ? t->elementKind : 0;
    };
    h.resetState = [](CPart* p) {
        if (CTestPart* t = AsTestPart(p)) t->ResetStateForTest();
    };
    h.onSoundEvent = [](CPart* p, int) {
        if (CTestPart* t = AsTestPart(p)) ++t->soundEvents;
    };
    h.componentNumber = [](const CPart* p, uint32_t* n) {
        auto* t = dynamic_cast<const CTestPart*>(p);
        // Returns false for other parts and leaves the caller's number unwritten.
        if (!t) return false;
        *n = t->number;
        return true;
    };
    h.probeColour = [](CPart* p) {
        CTestPart* t = AsTestPart(p);
        return t && t->kind == TestPartKind::Probe ? t->colour : -1;
    };
    GetCircuitPartHooks() = h;
}

ScopedTestPartHooks::~ScopedTestPartHooks() { GetCircuitPartHooks() = saved_; }
