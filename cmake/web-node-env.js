// The host's environment for a program run under node, which otherwise sees Emscripten's own few variables.
Module.preRun = [function () { Object.assign(ENV, process.env); }];
