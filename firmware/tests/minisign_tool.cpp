/*
 * Runs the minisign program named at build time to make key pairs and signatures for tests. Run
 * spawns it from that path with standard input, output and error on /dev/null, waits for it, and
 * reports success only for a normal exit with status 0. MakeKeyPair and Sign build argument lists
 * for Run and check Available first.
 */
#include "minisign_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <vector>

extern char** environ;

namespace minisign_tool {
namespace {

// Runs minisign with the arguments, no input and its output discarded.
bool Run(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), MINISIGN_PROGRAM);
    std::vector<char*> argv;
    // argv points into the strings of arguments, which stay alive and unchanged until posix_spawn
    // returns.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn uses argv[0] as given, with no PATH search.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return false;
    int status = 0;
    // waitpid is retried after an interruption; any other error reports failure.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool Available()
{
    return std::string(MINISIGN_PROGRAM).size() > 0;
}

bool MakeKeyPair(const std::string& folder, const std::string& name, KeyPair& key)
{
    key.PublicFile = folder + "/" + name + ".pub";
    key.SecretFile = folder + "/" + name + ".key";
    if (!Available() || !Run({"-G", "-f", "-W", "-p", key.PublicFile, "-s", key.SecretFile}))
        return false;
    std::ifstream in(key.PublicFile);
    std::string comment;
    // The public-key file's first line is the comment and its second the key line, which must
    // start with "RW".
    return std::getline(in, comment) && std::getline(in, key.KeyLine) && key.KeyLine.starts_with("RW");
}

bool Sign(const KeyPair& key, const std::string& file, bool legacy, const std::string& signatureFile)
{
    std::vector<std::string> arguments{"-S", "-s", key.SecretFile, "-m", file,
                                       "-x", signatureFile.empty() ? file + ".minisig" : signatureFile};
    // -l selects the legacy form, which signs the file itself; without it the signature is
    // prehashed.
    if (legacy)
        arguments.push_back("-l");
    return Available() && Run(arguments);
}

}  // namespace minisign_tool
