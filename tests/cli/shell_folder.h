#pragma once
// The folder each of the tool's shell-driven tests works in: made fresh for
// the test and removed after it, with tmp inside as the tool's temporary
// place (it must stay empty whatever ends a run), command lines run there
// through the shell, and sample sequences written by the tool itself.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "cli_util.h"

namespace clitest {

struct Outcome {
    int code;         // the exit code, -1 after a signal
    std::string out;  // what went to standard output
    std::string err;  // what went to standard error
};

class ShellFolder : public ::testing::Test {
protected:
    // The folder is dpx2raw_<name>_XXXXXX, so a program's leftovers show
    // whose they are.
    explicit ShellFolder(std::string name) : name_(std::move(name)) {}

    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "dpx2raw_" + name_ + "_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        std::filesystem::create_directories(dir / "tmp");
        fill();
    }
    // What the folder starts with beyond tmp: a program's own sequences,
    // modes or environment.
    virtual void fill() {}
    void TearDown() override {
        std::error_code ec;
        if (!left_.empty()) std::filesystem::current_path(left_, ec);
        std::filesystem::remove_all(dir, ec);
    }

    // Makes the folder the test's own working directory too, for the tests
    // that name its files relatively in their code as in their commands.
    void enter() {
        left_ = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }

    // A shell command line run in the folder, {} standing for the tool,
    // with TMPDIR set to tmp; its standard output and error are kept in
    // out.txt and err.txt there.
    Outcome sh(std::string cmd) const {
        for (size_t at; (at = cmd.find("{}")) != std::string::npos;)
            cmd.replace(at, 2, DPX2RAW_CLI);
        const std::filesystem::path out = dir / "out.txt", err = dir / "err.txt";
        const int rc = std::system(("cd " + q(dir.string()) +
                                    " && export TMPDIR=" + q((dir / "tmp").string()) + " && (" +
                                    cmd + ") >" + q(out.string()) + " 2>" + q(err.string()))
                                       .c_str());
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text_of(out), text_of(err)};
    }
    // Whether p is one of the files sh keeps the outputs in.
    static bool is_shell_file(const std::filesystem::path& p) {
        return p.filename() == "out.txt" || p.filename() == "err.txt";
    }

    // A sample sequence in the folder, written by the tool: `more` adds to
    // its options.
    std::filesystem::path sample(const std::string& name, int frames, const std::string& size,
                                 const std::string& more = "") const {
        const std::filesystem::path d = dir / name;
        const Outcome r =
            sh("{} sample " + q(d.string()) + " -q --frames " + std::to_string(frames) +
               " --size " + size + (more.empty() ? "" : " " + more));
        EXPECT_EQ(r.code, 0) << r.err;
        return d;
    }

    std::filesystem::path dir;

private:
    std::string name_;
    std::filesystem::path left_;  // the working directory before enter()
};

}  // namespace clitest
