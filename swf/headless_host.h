// A player host without a window: the client area is an image in memory,
// timers are recorded and fired by the caller.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "swf/native_player.h"

namespace swf {

class HeadlessHost : public PlayerHost {
public:
    HeadlessHost(int width, int height) { image.Resize(width, height); }
    void SetTimer(int id, int periodMs) override { timers[id] = periodMs; }
    void KillTimer(int id) override { timers.erase(id); }
    void Invalidate(const Rect& pixels) override { invalidated.push_back(pixels); }
    void ClientSize(int& width, int& height) override {
        width = image.width;
        height = image.height;
    }
    void Resize(int width, int height) override { image.Resize(width, height); }
    void Show(bool on) override { visible = on; }
    WindowImage& ClientImage() override { return image; }
    void ShowCommand(int command) override { showCommands.push_back(command); }
    void SetCursor(int type) override { cursor = type; }
    void SetMenuItem(int id, bool enabled, bool checked) override { menu[id] = {enabled, checked}; }
    void Trace(const std::string& text) override {
        if (onTrace) onTrace(text);
    }
    void Note(const std::string& text) override {
        if (onNote) onNote(text);
    }
    void DestroyWindow() override {
        destroyed = true;
        visible = false;
        timers.clear();
    }

    WindowImage image;
    std::map<int, int> timers;  // id -> period in ms
    std::vector<Rect> invalidated;
    bool visible = false;
    bool destroyed = false;
    std::vector<int> showCommands;  // maximise and restore, in order
    int cursor = 0;
    std::map<int, std::pair<bool, bool>> menu;  // item -> enabled, checked
    // Called with the text of every Trace action, in the order they run.
    std::function<void(const std::string&)> onTrace;
    // Called with every note of the player's own (a refused load).
    std::function<void(const std::string&)> onNote;
};

}  // namespace swf
