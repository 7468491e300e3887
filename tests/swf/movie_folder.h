// A movie's folder beside a secret, for the tests of what a movie may
// read. Inside a temporary folder:
//
//   secret.txt          "secret=TOPSECRET"
//   movies/             the movie's folder
//     inside.txt        "inside=yes"
//     sub/below.txt     "below=yes"
//     b.swf             a movie that sets fromb = 1
//     in-link.txt       link to inside.txt
//     out-link.txt      link to ../secret.txt
//     up                link to .. (a folder outside)
//     pipe              a FIFO
//     folder/           a folder
//   other.swf           a movie that sets fromb = 1, outside
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "process_runner.h"

namespace swftest {

struct MovieFolder {
    explicit MovieFolder(const std::vector<uint8_t>& childMovie) {
        const std::string child(childMovie.begin(), childMovie.end());
        for (const std::string& d : {Home(), Home("sub"), Home("folder")})
            if (::mkdir(d.c_str(), 0700) != 0) throw std::runtime_error("cannot make " + d);
        WriteFileBytes(Secret(), "secret=TOPSECRET");
        WriteFileBytes(root.File("other.swf"), child);
        WriteFileBytes(Home("inside.txt"), "inside=yes");
        WriteFileBytes(Home("sub/below.txt"), "below=yes");
        WriteFileBytes(Home("b.swf"), child);
        if (::symlink("inside.txt", Home("in-link.txt").c_str()) != 0 ||
            ::symlink("../secret.txt", Home("out-link.txt").c_str()) != 0 ||
            ::symlink("..", Home("up").c_str()) != 0 || ::mkfifo(Home("pipe").c_str(), 0600) != 0)
            throw std::runtime_error("cannot make the links and the pipe");
    }
    // The movie's folder, or a name in it.
    std::string Home(const std::string& name = "") const { return root.File(name.empty() ? "movies" : "movies/" + name); }
    std::string Secret() const { return root.File("secret.txt"); }

    TempDir root;
};

}  // namespace swftest
