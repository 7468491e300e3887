// A headless player for the movie tests: a 550 x 400 window (the writer's
// 11000 x 8000 twip movies show 20 twips a pixel), a manual clock, and the
// variables a movie leaves.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/services.h"
#include "swf/headless_host.h"
#include "swf/native_player.h"

namespace swf {

template <class Player = CNativePlayer>
struct PlayerRig {
    ManualClock clock;
    ServiceScope services{nullptr, &clock};
    HeadlessHost host{550, 400};
    Player player{host};

    void Load(const std::vector<uint8_t>& movie, const std::string& url = "movie.swf") {
        player.LoadMovie(movie, url);
        player.Start();
        player.DoFrame();
    }
    void Next() {
        clock.Advance(200);
        player.DoFrame();
    }
    std::string Var(const std::string& name, Timeline* t = nullptr) {
        const std::string* v = (t ? t : player.Root())->GetVariable(name);
        return v ? *v : "<none>";
    }
};

}  // namespace swf
