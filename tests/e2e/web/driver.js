// The browser's part of the end-to-end test: serves a folder on 127.0.0.1, opens its page in Debian's
// headless chromium or firefox-esr and stands in for the program's process: the page's console on
// standard output and error, its exit status as this process's. Keys, taps, pictures and resizes come as
// one-line commands on the Unix socket named by YARDLOOP_WEB_CONTROL.
//
// usage: node driver.js FOLDER [PAGE]   (PAGE: index.html by default)
// YARDLOOP_WEB_BROWSER: chromium (the default) or firefox.
// YARDLOOP_WEB_SCREEN: the browser's window, "WIDTHxHEIGHT[@RATIO][ touch]" (1200x600@1 by default;
//   "touch": a phone's touch screen, no mouse).
// YARDLOOP_WEB_FAULT: how the page is opened or served wrong: "file" (from file://), "no-final-slash"
//   (at /yardloop, its folder being /yardloop/), "missing NAME", "page NAME" (the page served in place
//   of NAME, as a server that answers every address with it), "cut NAME" (its first half only),
//   "rename NAME FROM TO" (FROM replaced by TO in it), "webgl2-off" (the browser's WebGL 2 turned off),
//   "no-webgl2" (a browser without WebGL 2 at all, as an older one).
// YARDLOOP_WEB_STATUS: a file that receives the page's last status line when the run ends.
"use strict";

const fs = require("fs");
const net = require("net");
const path = require("path");
const { launch, serve } = require("./browser");

// The X key names the test speaks, as the browser's keyboard names them.
function browserKey(name) {
  return { space: " ", Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft", Right: "ArrowRight" }[name] || name;
}
// The on-screen button of a key the test names ("space", "a").
function button(name) {
  if (name === "canvas") return "#canvas";
  return '#keys button[data-key="' + (name === "space" ? "Space" : name.toUpperCase()) + '"]';
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function line(stream, text) {
  stream.write(text.endsWith("\n") ? text : text + "\n");
}

// YARDLOOP_WEB_SCREEN as puppeteer's viewport.
function viewport(text) {
  const [, width, height, ratio = "1", touch] = /^(\d+)x(\d+)(?:@([\d.]+))?( touch)?$/.exec(text) || [];
  if (!width) throw new Error("YARDLOOP_WEB_SCREEN is WIDTHxHEIGHT[@RATIO][ touch], not " + text);
  return { width: Number(width), height: Number(height), deviceScaleFactor: Number(ratio), isMobile: !!touch, hasTouch: !!touch };
}

// The server's stand-ins for the files a fault names.
function faultyAnswer(fault, folder) {
  const [kind, name, from, to] = fault.split(" ");
  return (asked, file) => {
    if (asked !== name) return null;
    if (kind === "missing") return { status: 404, body: "" };
    if (kind === "page") return { type: "text/html", body: fs.readFileSync(path.join(folder, "index.html")) };
    if (kind === "cut") return { body: fs.readFileSync(file).subarray(0, fs.statSync(file).size >> 1) };
    if (kind === "rename") return { body: Buffer.from(fs.readFileSync(file, "latin1").split(from).join(to), "latin1") };
    return null;
  };
}

async function main() {
  const [folder, page_name = "index.html"] = process.argv.slice(2);
  if (!folder) {
    line(process.stderr, "usage: node driver.js FOLDER [PAGE]");
    process.exit(2);
  }
  const fault = process.env.YARDLOOP_WEB_FAULT || "";
  const prefix = fault === "no-final-slash" ? "/yardloop/" : "/";
  const server = await serve(folder, { prefix, answer: faultyAnswer(fault, folder) });
  const browser = await launch(process.env.YARDLOOP_WEB_BROWSER || "chromium", { webgl2: fault !== "webgl2-off" });
  const page = await browser.newPage();
  // Less high than the page, so that the page could scroll.
  const screen = viewport(process.env.YARDLOOP_WEB_SCREEN || "1200x600");
  await page.setViewport(screen);
  if (fault === "no-webgl2") {
    // As an older browser: no WebGL2RenderingContext, and no "webgl2" context.
    await page.evaluateOnNewDocument(() => {
      delete window.WebGL2RenderingContext;
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return type === "webgl2" ? null : getContext.call(this, type, ...rest);
      };
    });
  }

  // The address opened, as the page's own messages name it.
  const address = "http://127.0.0.1:" + server.address().port;
  const opened =
    fault === "file" ? "file://" + path.resolve(folder, page_name)
    : fault === "no-final-slash" ? address + "/yardloop"
    : address + "/" + page_name;

  // The program's two streams, as the page's shell writes them to the console; the browser's own
  // messages (a resource not found, say) come from elsewhere.
  page.on("console", (message) => {
    if ((message.location() || {}).url !== opened) return;
    if (message.type() === "log") line(process.stdout, message.text());
    else if (message.type() === "error") line(process.stderr, message.text());
  });
  page.on("pageerror", (error) => line(process.stderr, "page error: " + error.message));

  // The key events the page's window receives, counted by the commands that press buttons.
  const countKeys = () =>
    page.evaluate(() => {
      if (!window.yardloopTestKeys) {
        for (const type of ["keydown", "keyup"])
          window.addEventListener(type, () => (window.yardloopTestKeys[type.slice(3)] += 1), { capture: true });
      }
      window.yardloopTestKeys = { down: 0, up: 0 };
    });
  const keysCounted = () => page.evaluate(() => window.yardloopTestKeys.down + " " + window.yardloopTestKeys.up);
  const centre = async (selector) => {
    const box = await (await page.$(selector)).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  };
  const canvasBox = () =>
    page.evaluate(() => {
      const r = document.getElementById("canvas").getBoundingClientRect();
      return r.width + "x" + r.height + "+" + (r.left + window.scrollX) + "+" + (r.top + window.scrollY);
    });
  // Two of the page's frames after an input: the program, whose loop runs on the page's animation
  // frames, has drawn what the input did by then. At most a second, should the page draw no frames.
  const framesDrawn = () =>
    page.evaluate(() =>
      Promise.race([
        new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
        new Promise((resolve) => setTimeout(resolve, 1000)),
      ])
    );
  const grab = async (file) => (await page.$("#canvas")).screenshot({ path: file });

  const status = () => page.$eval("#status", (s) => s.dataset.state + " " + s.textContent);
  const commands = {
    // Waits for the page to leave its loading state, and for a program that runs to end its first frame;
    // "running" once the program has started.
    async window() {
      await page.waitForFunction(
        () => {
          const state = document.getElementById("status").dataset.state;
          return state !== "loading" && (!/^(running|error)$/.test(state) || window.yardloopFirstFrame);
        },
        { timeout: 0, polling: 50 }
      );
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
    // The browser's name and version, as it tells them.
    async browser() {
      return (await browser.version()).replace(/\s+/g, "_");
    },
    async scroll() {
      return await page.evaluate(() => String(window.scrollY));
    },
    // Scrolls the page down by the given pixels, as far as it goes.
    async scrollby(pixels) {
      return await page.evaluate((y) => {
        window.scrollBy(0, y);
        return String(window.scrollY);
      }, Number(pixels));
    },
    async keys(...names) {
      for (const name of names) {
        await page.keyboard.press(browserKey(name));
        await sleep(30);
      }
      await framesDrawn();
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
      await framesDrawn();
      return "";
    },
    // Taps on the keys' buttons (or on "canvas"), with a finger on a touch screen, else with the mouse;
    // answers the key-downs and key-ups the page received.
    async tap(...names) {
      await countKeys();
      for (const name of names) {
        const at = await centre(button(name));
        if (screen.hasTouch) await page.touchscreen.tap(at.x, at.y);
        else await page.mouse.click(at.x, at.y);
        await sleep(30);
      }
      await framesDrawn();
      return await keysCounted();
    },
    // A key's button held for the given milliseconds; with a distance, the finger (or mouse) then moves
    // that far up, off the button, and is lifted after as long again. Answers the key-downs and key-ups
    // the page received before the finger was lifted, how far the page scrolled and how much text is
    // selected.
    async press(name, ms, away = "0") {
      await countKeys();
      const at = await centre(button(name));
      const scrolled = await page.evaluate(() => window.scrollY);
      const input = screen.hasTouch ? page.touchscreen : page.mouse;
      if (screen.hasTouch) await page.touchscreen.touchStart(at.x, at.y);
      else {
        await page.mouse.move(at.x, at.y);
        await page.mouse.down();
      }
      await sleep(Number(ms));
      if (Number(away)) {
        if (screen.hasTouch) await input.touchMove(at.x, at.y - Number(away));
        else await input.move(at.x, at.y - Number(away), { steps: 5 });
        await sleep(Number(ms));
      }
      const counted = await keysCounted();
      const after = await page.evaluate(() => window.scrollY + " " + String(window.getSelection()).length);
      if (screen.hasTouch) await page.touchscreen.touchEnd();
      else await page.mouse.up();
      await sleep(100);
      await framesDrawn();
      const [y, selected] = after.split(" ").map(Number);
      return counted + " " + (y - scrolled) + " " + selected;
    },
    // Where things are: the canvas's box (CSS pixels on the page), its drawing buffer, the pixel ratio,
    // the page's width against the window's, the keys' table's place, its smallest button, and the
    // buttons' count and names (their text, which is what a screen reader says).
    async layout() {
      return await page.evaluate(() => {
        const c = document.getElementById("canvas"), r = c.getBoundingClientRect();
        const keys = document.getElementById("keys").getBoundingClientRect();
        const sizes = [...document.querySelectorAll("#keys button")].map((b) => b.getBoundingClientRect());
        return [
          "box=" + r.width + "x" + r.height + "+" + r.left + "+" + r.top,
          "buffer=" + c.width + "x" + c.height,
          "ratio=" + window.devicePixelRatio,
          "page=" + document.documentElement.scrollWidth + "/" + window.innerWidth,
          "keys=" + keys.left + "+" + keys.top,
          "button=" + Math.min(...sizes.map((s) => s.width)) + "x" + Math.min(...sizes.map((s) => s.height)),
          "buttons=" + sizes.length,
          "names=" + [...document.querySelectorAll("#keys button")].map((b) => b.textContent.trim()).join(","),
        ].join(" ");
      });
    },
    // A new pixel ratio for the browser's window, as when it moves to another screen.
    async ratio(value) {
      await page.setViewport({ ...screen, deviceScaleFactor: Number(value) });
      return "";
    },
    // A text field on the page, as a page that embeds the program would have; the text typed into it,
    // and the field's text afterwards.
    async field(...words) {
      await page.evaluate(() => {
        const field = document.createElement("input");
        field.id = "embedding-field";
        document.body.prepend(field);
        field.focus();
      });
      await page.keyboard.type(words.join(" "), { delay: 30 });
      await sleep(100);
      return await page.evaluate(() => {
        const field = document.getElementById("embedding-field");
        field.remove();
        return field.value;
      });
    },
    async grab(file) {
      await grab(file);
      return "";
    },
    async resize(width, height) {
      await page.evaluate((w, h) => Module.setCanvasSize(w, h), Number(width), Number(height));
      return "";
    },
    async losecontext() {
      await page.evaluate(() => document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context").loseContext());
      return "";
    },
    // Esc, the end of the run, then the canvas's picture: answers its box before and after.
    async escape(file) {
      const before = await canvasBox();
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => window.yardloopExitStatus !== undefined, { timeout: 0, polling: 50 });
      await grab(file);
      return before + " " + (await canvasBox());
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

  await page.goto(opened);
  const handle = await page.waitForFunction(() => window.yardloopExitStatus !== undefined, {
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
