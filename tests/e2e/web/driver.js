// The browser's part of the end-to-end test: serves a folder on 127.0.0.1, opens its page in Debian's
// headless chromium and stands in for the program's process: the page's console on standard output
// and error, its exit status as this process's. Keys, pictures and resizes come as one-line commands
// on the Unix socket named by YARDLOOP_WEB_CONTROL.
//
// usage: node driver.js FOLDER [PAGE]   (PAGE: index.html by default)
// YARDLOOP_WEB_BROWSER_ARGS: more chromium switches, space-separated (--disable-webgl2, say).
// YARDLOOP_WEB_STATUS: a file that receives the page's last status line when the run ends.
"use strict";

const fs = require("fs");
const net = require("net");
const { launch, serve } = require("./browser");

// The X key names the test speaks, as the browser's keyboard names them.
function browserKey(name) {
  return { space: "Space", Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft", Right: "ArrowRight" }[name] || name;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function line(stream, text) {
  stream.write(text.endsWith("\n") ? text : text + "\n");
}

async function main() {
  const [folder, page_name = "index.html"] = process.argv.slice(2);
  if (!folder) {
    line(process.stderr, "usage: node driver.js FOLDER [PAGE]");
    process.exit(2);
  }
  const server = await serve(folder);
  const browser = await launch((process.env.YARDLOOP_WEB_BROWSER_ARGS || "").split(" ").filter((a) => a));
  // Less high than the page, so that the page could scroll.
  const page = await browser.newPage({ viewport: { width: 1200, height: 600 } });

  // The program's two streams, as the page's shell writes them to the console; the browser's own
  // messages (a resource not found, say) come from elsewhere.
  page.on("console", (message) => {
    if (message.location().url !== page.url()) return;
    if (message.type() === "log") line(process.stdout, message.text());
    else if (message.type() === "error") line(process.stderr, message.text());
  });
  page.on("pageerror", (error) => line(process.stderr, "page error: " + error.message));

  const status = () => page.$eval("#status", (s) => s.dataset.state + " " + s.textContent);
  const commands = {
    // Waits for the page to leave its loading state; "running" once the program has started.
    async window() {
      await page.waitForFunction(() => document.getElementById("status").dataset.state !== "loading", null, {
        timeout: 0,
      });
      return await status();
    },
    async title() {
      return await page.evaluate(() => {
        const c = document.getElementById("canvas");
        return document.title + " " + c.width + "x" + c.height;
      });
    },
    async status() {
      return await status();
    },
    async scroll() {
      return await page.evaluate(() => String(window.scrollY));
    },
    async keys(...names) {
      for (const name of names) {
        await page.keyboard.press(browserKey(name));
        await sleep(30);
      }
      return "";
    },
    // A key held down: its press, repeats more key-downs while down, then its release.
    async hold(name, repeats) {
      const key = browserKey(name);
      for (let i = 0; i <= Number(repeats); ++i) {
        await page.keyboard.down(key);
        await sleep(30);
      }
      await page.keyboard.up(key);
      return "";
    },
    async grab(file) {
      await page.locator("#canvas").screenshot({ path: file });
      return "";
    },
    async resize(width, height) {
      await page.evaluate(([w, h]) => Module.setCanvasSize(w, h), [Number(width), Number(height)]);
      return "";
    },
  };

  // One command per line, one answer per line: "ok TEXT" or "error TEXT".
  // Each client's commands run in turn; the browser stays until the last one has answered.
  const clients = new Map();
  const control = net.createServer((socket) => {
    clients.set(socket, Promise.resolve());
    let pending = "";
    socket.on("data", (chunk) => {
      pending += chunk.toString();
      let end;
      while ((end = pending.indexOf("\n")) >= 0) {
        const [name, ...args] = pending.slice(0, end).split(" ");
        pending = pending.slice(end + 1);
        clients.set(socket, clients.get(socket).then(async () => {
          try {
            if (!commands[name]) throw new Error("no command " + name);
            socket.write("ok " + (await commands[name](...args)) + "\n");
          } catch (error) {
            socket.write("error " + String(error.message).split("\n")[0] + "\n");
          }
        }));
      }
    });
    socket.on("error", () => {});
  });
  if (process.env.YARDLOOP_WEB_CONTROL) control.listen(process.env.YARDLOOP_WEB_CONTROL);

  await page.goto("http://127.0.0.1:" + server.address().port + "/" + page_name);
  const handle = await page.waitForFunction(() => window.yardloopExitStatus !== undefined, null, {
    timeout: 0,
    polling: 50,
  });
  const exitStatus = await page.evaluate(() => window.yardloopExitStatus);
  handle.dispose();
  await Promise.all(clients.values());
  if (process.env.YARDLOOP_WEB_STATUS) fs.writeFileSync(process.env.YARDLOOP_WEB_STATUS, (await status()) + "\n");
  await browser.close();
  control.close();
  for (const socket of clients.keys()) socket.destroy();
  server.close();
  process.exitCode = exitStatus;
}

main().catch((error) => {
  line(process.stderr, "driver: " + error.message);
  process.exit(125);
});
