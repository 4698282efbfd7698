// The web tests' browser and server: the page's folder on 127.0.0.1, and Debian's chromium or firefox-esr,
// headless, through puppeteer-core (CDP for chromium, WebDriver BiDi for firefox).
"use strict";

const puppeteer = require("puppeteer-core");
const { execFileSync, spawn } = require("child_process");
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

// The folder's files, and nothing above it, on 127.0.0.1 at a free port, at the address's root or below
// prefix ("/yardloop/", say; its page also at "/yardloop", without a redirect). answer(name, file) may stand in for a file: it returns { status, type, body }
// or nothing for the file as it is.
function serve(folder, { prefix = "/", answer = () => null } = {}) {
  const root = path.resolve(folder);
  const server = http.createServer((req, res) => {
    const address = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    const page = address === prefix || address + "/" === prefix;
    const name = page ? "index.html" : address.startsWith(prefix) ? address.slice(prefix.length) : null;
    const file = name === null ? "" : path.join(root, name);
    const own = file.startsWith(root + path.sep) && fs.existsSync(file) && fs.statSync(file).isFile();
    const given = name === null ? null : answer(name, own ? file : null);
    if (!given && !own) {
      res.writeHead(404);
      res.end();
      return;
    }
    const { status = 200, type = TYPES[path.extname(file)] || "application/octet-stream", body } = given || {};
    res.writeHead(status, { "Content-Type": type });
    if (body !== undefined) res.end(body);
    else fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// A private Xvfb on a free display, which it names on descriptor 3: headless firefox makes no WebGL
// context without an X display. Resolves to { display, stop }; the server is stopped when this process
// exits, also on a failure that never closes the browser.
function privateX() {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  process.on("exit", () => server.kill());
  let log = "";
  server.stderr.on("data", (chunk) => (log += chunk));
  return new Promise((resolve, reject) => {
    let number = "";
    server.stdio[3].on("data", (chunk) => {
      number += chunk;
      if (number.includes("\n")) resolve({ display: ":" + number.trim(), stop: () => server.kill() });
    });
    server.on("exit", () => reject(new Error("Xvfb did not start: " + log)));
    server.on("error", (error) => reject(new Error("Xvfb did not start: " + error.message)));
  });
}

function which(program) {
  return execFileSync("sh", ["-c", "command -v " + program]).toString().trim();
}

// Debian's chromium (default) or firefox-esr from PATH (puppeteer-core brings no browser), headless;
// webgl2 false turns WebGL 2 off in either. The browser's close() also stops firefox's X server.
async function launch(name = "chromium", { webgl2 = true } = {}) {
  if (name === "firefox") {
    const x = await privateX();
    const browser = await puppeteer.launch({
      browser: "firefox",
      executablePath: which("firefox-esr"),
      headless: true,
      env: { ...process.env, DISPLAY: x.display },
      extraPrefsFirefox: {
        // No first-run pages, updates or reports; WebGL on Mesa's llvmpipe, which Firefox would block.
        "webgl.force-enabled": true,
        "browser.shell.checkDefaultBrowser": false,
        "datareporting.policy.dataSubmissionEnabled": false,
        "app.update.auto": false,
        // The page's scrolls show at once, not over a few frames.
        "general.smoothScroll": false,
        "webgl.enable-webgl2": webgl2,
      },
    });
    const close = browser.close.bind(browser);
    browser.close = async () => {
      await close();
      x.stop();
    };
    return browser;
  }
  if (name !== "chromium") throw new Error("no browser " + name + " (chromium or firefox)");
  return puppeteer.launch({
    browser: "chrome",
    executablePath: which("chromium"),
    headless: true,
    // No sandbox, as under root it would not start (a test browser opening this machine's pages only).
    // WebGL on SwiftShader: a headless run has no GPU.
    // Keys scroll the page at once, not over a few frames, so a scroll shows as soon as it happened.
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-smooth-scrolling", ...(webgl2 ? [] : ["--disable-webgl2"])],
  });
}

module.exports = { launch, serve };
