// Where a GUI program's standard streams go: which take the parent's terminal, and when a box stands in.
#include "common/console_streams.h"

bool WantsTerminal(const StandardStreams& given)
{
    return given.out == StreamTarget::nothing || given.err == StreamTarget::nothing;
}

StandardStreams WithTerminal(const StandardStreams& given, bool attached)
{
    StandardStreams s = given;
    if (!attached)
        return s;
    if (s.out == StreamTarget::nothing)
        s.out = StreamTarget::console;
    if (s.err == StreamTarget::nothing)
        s.err = StreamTarget::console;
    return s;
}

bool PromptInBox(const StandardStreams& streams)
{
    return streams.in == StreamTarget::nothing;
}

bool ErrorInBox(const StandardStreams& streams)
{
    return streams.err == StreamTarget::nothing;
}
