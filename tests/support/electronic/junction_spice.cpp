/*
 * Turns diodes, Zeners, bipolar transistors and MOSFETs into SPICE text: element lines go to one
 * string, the models they name to another. AppendCards finds the kind of part by dynamic cast, and
 * the knee or the gain then gives both the model's name and its parameters. The caller owns the
 * strings and the counters and must pass the same ones for each part of a deck, so that element
 * numbers stay unique.
 */
#include "support/electronic/junction_spice.h"

#include <fmt/format.h>

#include <cmath>

#include "components/electronic/diodes.h"
#include "components/electronic/transistors.h"
#include "core/solver/state.h"

namespace junction_spice {

namespace {

// The current of the first line of the exponential region at the knee.
constexpr double kKneeCurrent = 2.2962e-8;

// Seventeen significant digits let a double be read back exactly.
std::string Num(double x) { return fmt::format("{:.17g}", x); }

void AddModel(std::string& models, const std::string& card) {
    if (models.find(card) == std::string::npos) models += card;
}

std::string BipolarModel(const char* name, const char* kind, double gain) {
    return fmt::format(".model {} {}(IS={} NF={} NR={} BF={} BR=5)\n", name, kind, Num(SaturationCurrent(0.35)),
                       Num(EmissionCoefficient()), Num(EmissionCoefficient()), Num(gain));
}

}  // namespace

double EFoldVoltage() { return CDiodeModel::kStep / std::log(2.0); }

// Solves IS exp(knee / e-fold) = kKneeCurrent for IS. A knee of 0.35 V is about 13.63 e-folds,
// which gives about 2.8e-14 A.
double SaturationCurrent(double knee) { return kKneeCurrent * std::exp(-knee / EFoldVoltage()); }

double EmissionCoefficient() { return EFoldVoltage() / kThermalVoltage; }

std::string DiodeModel(const std::string& name, double knee) {
    return fmt::format(".model {} D(IS={} N={})\n", name, Num(SaturationCurrent(knee)), Num(EmissionCoefficient()));
}

// True means the part was recognised, even when it has too few terminals and gets no card. False
// leaves the strings and counters untouched.
bool AppendCards(CComponent& part, const std::function<int(int)>& t, int& element, int& spare, std::string& deck,
                 std::string& models) {
    if (auto* diode = dynamic_cast<CDiode*>(&part)) {
        if (part.GetTerminalCount() < 2) return true;
        // The name is the knee in millivolts: 0.35 V gives DJ350, the name the Zener's cards use.
        const std::string name = fmt::format("DJ{}", static_cast<int>(std::lround(diode->model.m_knee * 1000)));
        AddModel(models, DiodeModel(name, diode->model.m_knee));
        deck += fmt::format("D{} {} {} {}\n", ++element, t(0), t(1), name);
        return true;
    }
    if (auto* zener = dynamic_cast<CZener*>(&part)) {
        if (part.GetTerminalCount() < 2) return true;
        // Forward from terminal 1 to terminal 0; the breakdown a second
        // junction from terminal 0 behind the breakdown offset.
        AddModel(models, DiodeModel("DJ350", zener->forward.m_knee));
        // The source holds mid above terminal 1 by the breakdown offset, so the second junction
        // conducts only once terminal 0 is higher still by its own forward drop.
        const int mid = spare++;
        deck += fmt::format("D{} {} {} DJ350\n", ++element, t(1), t(0));
        deck += fmt::format("D{} {} {} DJ350\n", ++element, t(0), mid);
        deck += fmt::format("V{} {} {} DC {}\n", ++element, mid, t(1), Num(zener->GetBreakdownOffset()));
        return true;
    }
    if (auto* q = dynamic_cast<CNPN*>(&part)) {
        if (part.GetTerminalCount() < 3) return true;
        const bool pnp = dynamic_cast<CPNP*>(&part) != nullptr;
        const double gain = UsableGain(q->GetGain());
        const std::string name = fmt::format("Q{}{}", pnp ? "P" : "N", static_cast<int>(std::lround(gain * 100)));
        AddModel(models, BipolarModel(name.c_str(), pnp ? "PNP" : "NPN", gain));
        // SPICE wants collector, base, emitter; the PNP has its emitter on terminal 0 and its
        // collector on terminal 2.
        const int c = pnp ? t(2) : t(0), b = t(1), e = pnp ? t(0) : t(2);
        deck += fmt::format("Q{} {} {} {} {}\n", ++element, c, b, e, name);
        // The NPN's leak from base to emitter.
        if (!pnp) deck += fmt::format("R{} {} {} 1e9\n", ++element, b, e);
        return true;
    }
    if (dynamic_cast<CMOSFETn*>(&part)) {
        if (part.GetTerminalCount() < 3) return true;
        const bool p = dynamic_cast<CMOSFETp*>(&part) != nullptr;
        AddModel(models, p ? ".model MP PMOS(LEVEL=1 VTO=-1 KP=2)\n" : ".model MN NMOS(LEVEL=1 VTO=1 KP=2)\n");
        // The source node is given twice, the second time as the bulk. With L equal to W the
        // saturation current is KP/2 times the overdrive squared: 2 V beyond the threshold gives 4
        // A.
        deck += fmt::format("M{} {} {} {} {} {} L=100u W=100u\n", ++element, t(0), t(1), t(2), t(2), p ? "MP" : "MN");
        return true;
    }
    return false;
}

}  // namespace junction_spice
