#pragma once

#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/TcpClient.h"
#include "tools/LoopbackListener.h"

namespace morvek::tools {

// The named values of "set" and "add", shared by the servers that play one story (a main and a
// hall server that both know the player's money).
class ScriptValues {
public:
    void Set(const std::string& name, const std::string& value);
    // Throws std::invalid_argument when the value is not a number.
    void Add(const std::string& name, int64_t amount);
    std::string Get(const std::string& name) const;
    // Every "{name}" of a value that was set becomes its value.
    std::string Replace(std::string text) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

// The scripted loopback game server. A script is a list of blocks separated by "---" lines; each
// accepted connection plays the next block, one connection at a time. Blank lines and lines that
// start with "#" are skipped. In every text "{/#13/}" stands for CR and "{/#n/}" for byte n.
//
//   send <flag><text>    a server frame: four length digits, the flag, the text ("1111" texts
//                        enciphered with the send state)
//   raw <bytes>          the bytes as they stand
//   batch ... end        the sends and raws between go out in one write
//   split <n>            the next send or raw goes out in n writes
//   expect <flag><text>  the next client frame (its "1111" text deciphered) must be exactly this
//   expect-prefix <p>    ... must start with this
//   await <p>            drops client frames (still checked) until one starts with this, so
//                        keep-alives and chat the client sends at its own times pass
//   expect-eof           the client must close the connection next
//   cipher <16 values>   "," separated: the key; the send and the receive state each start from a
//                        fresh copy of it
//   challenge <16 values>  the key K: sends "0000[sh_Logon_Validate]" "0" CR and K enciphered with
//                        the state derived from the user of the client's last "0000[ch_Logon]" as
//                        16 "," separated decimals, then acts as "cipher K"
//   pause <ms> [<name>]  waits; a named pause on a server whose pauses are released waits instead
//                        until its test calls Release(name), so that the test orders the server's
//                        next step against the client without a time
//   close                closes the connection and ends the block
//   hold                 keeps the connection, reading nothing of use, until the client closes it
//   reply <prefix> <text>  from here on in the block, every client frame read that starts with the
//                        prefix is answered at once with the frame of the send text, in which
//                        "{field:N}" stands for field N of the client's text (the CR-separated parts
//                        after its bracketed name; empty when it has fewer). So a server answers
//                        chat, plays and passes whenever the client sends them.
//   await-any <p>|<p>... as await, until a frame starts with one of the "|"-separated prefixes
//   repeat ... end       plays the steps between again and again until the client closes the
//                        connection, which ends the block without a flag; the group must read
//                        from the client (no repeat in a repeat; a batch may be inside)
//   set <name> <text>    the value "{name}" stands for in every later send and reply text
//   add <name> <n>       adds the signed number to the value (an unset value counts 0); values
//                        are shared by the servers given the same ScriptValues
//   again                the block is played again for every further connection (put it first)
//   label <name>         a place in the block or in a repeat that a jump goes on from
//   jump <p> <name>      a client frame starting with p that a step between this one and the
//                        "label <name>" later in the same block or repeat reads (answered by its
//                        replies first) ends that step, and play goes on after the label: so a
//                        player who leaves a table mid-round skips the rest of the round
//   jump-nocase <p> <name>  as jump, the prefix's ASCII letters matching in either case (a name
//                        the server refuses however it is typed)
//
// A client frame is flagged (with the script line) and the connection closed when its prefix is
// not four upper-case hexadecimal digits, its length is below 13, its check is wrong, its sequence
// does not run 1, 2, ..., 255, 1 on the connection, or its flag is neither "0000" nor "1111". The
// In send texts "{user}" stands for that user. The
// server ends at its script's end or at the time bound.
//
// For tests that move a fake clock only while nothing is in flight, the server tells when it waits
// for the client or its test (Quiet); the bytes on its connection are the settling probe's
// (platform::AllTcpClientsSettled). Each change of what it waits for is noted as TCP activity.
class GameServer {
public:
    // Timed: a named pause waits its time, as an unnamed one (a server nobody drives: the demo).
    enum class Pauses { Timed, Released };

    explicit GameServer(const std::string& script, std::chrono::milliseconds bound = std::chrono::seconds(20),
                        std::shared_ptr<ScriptValues> values = nullptr, Pauses pauses = Pauses::Timed);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    int Port() const { return listener_.Port(); }
    // Blocks until the script has been played or the time bound has passed.
    void Wait();
    // Waits at most `bound` for the script's end; true when it was played or the time bound of the
    // server passed. A server still waiting for a block's connection answers false.
    bool WaitFor(std::chrono::milliseconds bound);
    // Waits at most `bound` until a client frame starting with `prefix` has been read (deciphered
    // "1111" texts included, any block); true when one has.
    bool WaitForFrame(const std::string& prefix, std::chrono::milliseconds bound);
    // Waits at most `bound` until a block has been played and no connection is being played now
    // (a script whose last block serves "again" never ends: this is when its flags are final).
    bool WaitIdle(std::chrono::milliseconds bound);
    std::vector<std::string> Flags() const;
    // Whether a block's connection is being played now.
    bool Playing() const;
    // How many blocks had their connection accepted, and how many the script has.
    int BlocksStarted() const;
    int BlockCount() const { return static_cast<int>(blocks_.size()); }

    // Any thread: opens one named pause `name`, the one the block waits at or the next it reaches.
    void Release(const std::string& name);
    // The name of the pause the block waits at now; empty when it waits at none.
    std::string WaitingAt() const;
    // The server waits for something outside it: a connection that has not come yet, a client
    // frame (or the client's close), a release, or nothing more (its script is over or stopped).
    // False while it works through its steps, or a connection waits to be accepted.
    bool Quiet() const;

    struct Step {
        int Line = 0;
        std::string Op;
        std::string Arg;
        std::vector<Step> Batch;
    };

    // What the server's thread is doing, for Quiet.
    enum class Doing { Working, Accepting, Reading, Released, Over };

private:
    void Run();
    void PlayBlocks();
    void SetDoing(Doing doing);
    // The named pause: false when the server stopped or the time bound passed first.
    bool AwaitRelease(const std::string& name);

    std::vector<std::vector<Step>> blocks_;
    const platform::Deadline deadline_;
    const std::shared_ptr<ScriptValues> values_;
    const Pauses pauses_;
    LoopbackListener listener_;
    mutable std::mutex mutex_;
    std::shared_ptr<platform::TcpClient> connection_;
    std::vector<std::string> flags_;
    std::vector<std::string> received_;
    bool stopped_ = false;
    bool done_ = false;
    int started_ = 0;
    Doing doing_ = Doing::Working;
    std::string waitingAt_;
    std::map<std::string, int> released_;
    std::condition_variable doneChanged_;
    std::thread thread_;
};

// "{/#13/}" becomes CR and "{/#n/}" byte n; everything else stays.
std::string UnescapeScriptText(const std::string& text);

}  // namespace morvek::tools
