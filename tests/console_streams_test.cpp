// Where a GUI program's standard streams go: the parent's terminal for those given nothing, and boxes.
#include <gtest/gtest.h>

#include <utility>
#include <string>

#include "common/console_streams.h"

namespace {

using T = StreamTarget;

const char* name(StreamTarget t)
{
    switch (t) {
    case T::nothing:
        return "nothing";
    case T::console:
        return "console";
    case T::file:
        return "file";
    case T::pipe:
        return "pipe";
    }
    return "?";
}

std::string described(const StandardStreams& s)
{
    return std::string("in ") + name(s.in) + ", out " + name(s.out) + ", err " + name(s.err);
}

bool same(const StandardStreams& a, const StandardStreams& b)
{
    return a.in == b.in && a.out == b.out && a.err == b.err;
}

// How a GUI program is started on Windows, and where its streams then go.
TEST(ConsoleStreams, HowItIsStartedDecidesWhereEachStreamGoes)
{
    const struct {
        const char* start;
        StandardStreams given;
        bool terminal; // the parent has one to attach to
        StandardStreams after;
        bool prompt_in_box, error_in_box;
    } cases[] = {
        {"from Explorer or a shortcut",
         {T::nothing, T::nothing, T::nothing},
         false,
         {T::nothing, T::nothing, T::nothing},
         true,
         true},
        {"from a command prompt",
         {T::nothing, T::nothing, T::nothing},
         true,
         {T::nothing, T::console, T::console},
         true,
         false},
        {"from a command prompt, > log.txt",
         {T::nothing, T::file, T::nothing},
         true,
         {T::nothing, T::file, T::console},
         true,
         false},
        {"from a command prompt, 2> err.txt < keys.txt",
         {T::file, T::nothing, T::file},
         true,
         {T::file, T::console, T::file},
         false,
         false},
        {"from a command prompt, | more",
         {T::nothing, T::pipe, T::nothing},
         true,
         {T::nothing, T::pipe, T::console},
         true,
         false},
        {"by a launcher that keeps a log, from Explorer",
         {T::nothing, T::file, T::file},
         false,
         {T::nothing, T::file, T::file},
         true,
         false},
        {"by a launcher that logs only standard output",
         {T::nothing, T::file, T::nothing},
         false,
         {T::nothing, T::file, T::nothing},
         true,
         true},
        {"in a console handed over as the streams (Wine's cmd)",
         {T::console, T::console, T::console},
         true,
         {T::console, T::console, T::console},
         false,
         false},
        {"with pipes on every stream (a test's child)",
         {T::pipe, T::pipe, T::pipe},
         false,
         {T::pipe, T::pipe, T::pipe},
         false,
         false},
    };
    for (const auto& c : cases) {
        const StandardStreams after = WantsTerminal(c.given) ? WithTerminal(c.given, c.terminal) : c.given;
        EXPECT_TRUE(same(after, c.after)) << c.start << ": " << described(after);
        EXPECT_EQ(PromptInBox(after), c.prompt_in_box) << c.start;
        EXPECT_EQ(ErrorInBox(after), c.error_in_box) << c.start;
    }
}

// Every combination of nothing, a console, a file and a pipe on each stream, with and without a
// terminal to attach to.
TEST(ConsoleStreams, AStreamGivenSomewhereKeepsItAndOnlyOutputsGoingNowhereTakeTheTerminal)
{
    const T targets[] = {T::nothing, T::console, T::file, T::pipe};
    for (T in : targets)
        for (T out : targets)
            for (T err : targets)
                for (bool terminal : {false, true}) {
                    const StandardStreams given{in, out, err};
                    const StandardStreams after = WithTerminal(given, terminal);
                    const std::string what = described(given) + (terminal ? ", a terminal" : ", no terminal");
                    // The terminal is asked for exactly where it would change something.
                    EXPECT_EQ(WantsTerminal(given), !same(WithTerminal(given, true), given)) << what;
                    // Standard input keeps what it was given; so does every stream given somewhere.
                    EXPECT_EQ(after.in, in) << what;
                    for (const auto& s : {std::make_pair(out, after.out), std::make_pair(err, after.err)}) {
                        if (s.first != T::nothing)
                            EXPECT_EQ(s.second, s.first) << what;
                        else
                            EXPECT_EQ(s.second, terminal ? T::console : T::nothing) << what;
                    }
                    // A box stands in exactly where there is no standard input, or standard error
                    // reaches nothing even with the terminal.
                    EXPECT_EQ(PromptInBox(after), in == T::nothing) << what;
                    EXPECT_EQ(ErrorInBox(after), err == T::nothing && !terminal) << what;
                }
}

} // namespace
