// Runs the built kvhost as a user would: a fresh folder per test for its scenario
// and output, the exit status and everything it printed.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace runnertest {

namespace fs = std::filesystem;

struct Result {
    int status = -1;  // the exit status; 128 + the signal's number when a signal ended it
    std::string output;  // standard output and standard error, as printed
};

class KvhostRun : public ::testing::Test {
protected:
    KvhostRun()
    {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("kv_runner_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    ~KvhostRun() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    const fs::path& Dir() const { return dir_; }
    fs::path Out() const { return dir_ / "out"; }

    fs::path Write(const std::string& name, const std::string& text) const
    {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // kvhost with these arguments, started in `cwd` (default: the test's folder) with
    // `env` added to the environment.
    Result Run(const std::vector<std::string>& args, const fs::path& cwd = {},
               const std::vector<std::string>& env = {}) const
    {
        Result r;
        const fs::path log = dir_ / "kvhost.log";
        std::vector<std::string> argStore{KV_RUNNER_PATH};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore(env);
        for (char** e = environ; *e; ++e)
            envStore.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const std::string where = (cwd.empty() ? dir_ : cwd).string();
        posix_spawn_file_actions_addchdir_np(&actions, where.c_str());
        pid_t pid = 0;
        const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(err, 0) << "cannot start " << argv[0];
        if (err != 0)
            return r;
        int wstatus = 0;
        if (waitpid(pid, &wstatus, 0) != pid)
            return r;
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        std::ifstream in(log, std::ios::binary);
        r.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return r;
    }

    // kvhost playing `scenario` with the macOS variant's plug-in, output into Out().
    Result Play(const std::string& scenario, const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> args{"--addon", KV_PLUGIN_PATH, "--scenario", Write("scenario.json", scenario).string(),
                                      "--out", Out().string()};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }

private:
    fs::path dir_;
};

// The two plug-ins and the host release each is built for.
struct Variant {
    const char* name;
    const char* plugin;
    const char* release;
};
inline const Variant kVariants[] = {{"mac", KV_PLUGIN_PATH, "22"}, {"win", KV_PLUGIN_WIN_PATH, "23"}};
inline void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// No sanitizer spoke: a sanitizer's report may end with the status a test expects.
inline void ExpectNoSanitizerReport(const Result& r)
{
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("runtime error:"), std::string::npos) << r.output;
}

}  // namespace runnertest
