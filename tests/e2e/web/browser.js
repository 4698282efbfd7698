// The web tests' browser and server: the page's folder on 127.0.0.1, and Debian's chromium, headless.
"use strict";

const { chromium } = require("playwright-core");
const { execFileSync } = require("child_process");
const fs = require("fs");
const http = require("http");
const path = require("path");

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
};

// The folder's files, and nothing above it, on 127.0.0.1 at a free port.
function serve(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    const file = path.join(root, name === "/" ? "index.html" : name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// Debian's chromium from PATH (playwright-core brings no browser), headless, with more switches.
function launch(extra = []) {
  return chromium.launch({
    executablePath: execFileSync("sh", ["-c", "command -v chromium"]).toString().trim(),
    headless: true,
    // WebGL on SwiftShader: a headless run has no GPU.
    // Keys scroll the page at once, not over a few frames, so a scroll shows as soon as it happened.
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-smooth-scrolling", ...extra],
  });
}

module.exports = { launch, serve };
