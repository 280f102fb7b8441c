/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The browser throttle: shows the desk's eight panels as the desk reports them over the JSON
   WebSocket, and drives the selected one. Everything it shows comes from the desk; a tap only
   asks, and the desk's answer (or its refusal) is what the page then shows. */
'use strict';

const token = new URLSearchParams(location.search).get('token') || '';
const MaxStep = 14;
// A tap on the slider's track moves this many steps towards the tap, as a click on the desk's
// slider does; only a drag goes further.
const PageStep = 2;
// How far a finger must move along the slider before it counts as a drag, not a tap.
const DragThreshold = 10;
// The thumb's half width in pixels: its middle travels from this far inside one end to the other.
const ThumbHalf = 10;
let socket = null;
let nextId = 1;
let busy = false;
let selected = 0;
let panels = [];
let roster = [];
// What the station carries, as the greeting tells it: functions beyond the light (the highest
// one; 0 for the light alone) and a track power switch with its state (2 on, 4 off, 0 unknown).
let highestFunction = 0;
let switchesPower = false;
let power = 0;
const PowerOn = 2;
const PowerOff = 4;
const refusals = new Map(); // message id -> panel it was about
let press = null; // the slider's touch under way: {x, step, dragging, sent}

const $ = (id) => document.getElementById(id);

function setStatus(text, kind) {
  const status = $('status');
  status.textContent = text;
  status.className = 'status ' + (kind || '');
}

function send(message) {
  if (!socket || socket.readyState !== WebSocket.OPEN) return 0;
  message.id = nextId++;
  socket.send(JSON.stringify(message));
  return message.id;
}

function post(data) {
  const id = send({ type: 'panel', method: 'post', data: Object.assign({ panel: selected + 1 }, data) });
  refusals.set(id, selected);
  $('reason').textContent = '';
}

// The desk closes a socket that says nothing for twice its heartbeat (and stops its locos): a
// ping at half the heartbeat keeps an idle page connected.
let pinging = 0;
function keepAlive(heartbeatMs) {
  clearInterval(pinging);
  pinging = setInterval(() => send({ type: 'ping' }), Math.max(1000, (heartbeatMs || 13500) / 2));
}

function connect() {
  const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
  socket = new WebSocket(scheme + location.host + '/json/?token=' + encodeURIComponent(token));
  socket.onopen = () => {
    send({ type: 'roster' });
    send({ type: 'panel', method: 'list' });
  };
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    // A list comes as an array of messages, one for each entry.
    if (Array.isArray(message)) receiveList(message); else receive(message);
  };
  socket.onclose = () => {
    clearInterval(pinging);
    setStatus('Verbindung zum Pult getrennt – neuer Versuch …', 'lost');
    setTimeout(connect, 2000);
  };
}

function receive(message) {
  switch (message.type) {
    case 'hello':
      keepAlive(message.data.heartbeat);
      busy = message.data.busy;
      highestFunction = message.data.highestFunction || 0;
      switchesPower = message.data.switchesPower === true;
      power = message.data.power || 0;
      showPower();
      showBusy();
      break;
    case 'power':
      power = message.data.state;
      showPower();
      break;
    case 'desk':
      busy = message.data.busy;
      showBusy();
      break;
    case 'panel':
      if (Array.isArray(message.data)) {
        panels = message.data;
      } else {
        panels[message.data.panel - 1] = message.data;
      }
      render();
      break;
    case 'error':
      if (refusals.has(message.id)) $('reason').textContent = message.data.message;
      render();
      break;
  }
  if (message.id !== undefined) refusals.delete(message.id);
}

function receiveList(entries) {
  const locos = entries.filter((entry) => entry.type === 'rosterEntry');
  if (locos.length === 0 && !entries.every((entry) => entry.type === 'rosterEntry')) return;
  roster = locos.map((entry) => ({
    address: Number(entry.data.address),
    name: entry.data.name,
    image: entry.data.image,
  }));
  fillPicker();
}

function showBusy() {
  if (busy) {
    setStatus('Pult belegt: am Pult ist ein Dialog offen.', 'busy');
  } else {
    setStatus('Verbunden mit dem Pult');
  }
  // Stop all and the panel's stop stay: they go through even while a dialog holds the desk.
  for (const id of ['slower', 'faster', 'reverse', 'forward', 'light', 'picker']) {
    $(id).disabled = busy;
  }
  showSelected();
}

function arrow(panel) { return panel.forward ? '▶' : '◀'; }

function render() {
  const list = $('panels');
  if (list.children.length !== panels.length) {
    list.textContent = '';
    panels.forEach((_, k) => {
      const tile = document.createElement('button');
      tile.type = 'button';
      tile.className = 'panel';
      tile.id = 'panel' + (k + 1);
      tile.addEventListener('click', () => { selected = k; $('reason').textContent = ''; render(); });
      tile.innerHTML = '<span class="number"></span><span class="name"></span><span class="state"></span>';
      list.appendChild(tile);
    });
  }
  panels.forEach((panel, k) => {
    const tile = list.children[k];
    const empty = panel.address === null;
    tile.classList.toggle('selected', k === selected);
    tile.classList.toggle('empty', empty);
    tile.querySelector('.number').textContent = 'Regler ' + panel.panel;
    tile.querySelector('.name').textContent = empty ? 'keine Lok' : panel.name;
    tile.querySelector('.state').textContent = empty ? '' :
      arrow(panel) + ' ' + panel.kmh + ' km/h' + (panel.light ? ' ☀' : '');
  });
  showSelected();
}

function showSelected() {
  const panel = panels[selected];
  if (!panel) return;
  const empty = panel.address === null;
  $('title').textContent = 'Regler ' + panel.panel + ': ' + (empty ? 'keine Lok' : panel.name);
  $('speed').textContent = empty ? '' :
    arrow(panel) + ' ' + panel.kmh + ' km/h (Stufe ' + panel.step + ')';
  if (!press || !press.dragging) showStep(panel.step);
  $('forward').classList.toggle('on', panel.forward);
  $('reverse').classList.toggle('on', !panel.forward);
  $('light').classList.toggle('on', panel.light);
  $('light').textContent = panel.light ? 'Licht an' : 'Licht aus';
  for (const id of ['slower', 'faster', 'reverse', 'forward', 'light']) {
    $(id).disabled = busy || empty;
  }
  $('stop').disabled = empty;
  $('step').setAttribute('aria-disabled', String(busy || empty));
  const loco = roster.find((entry) => entry.address === panel.address);
  const picture = $('picture');
  if (loco && loco.image) {
    const source = loco.image + '?token=' + encodeURIComponent(token);
    if (picture.getAttribute('src') !== source) picture.setAttribute('src', source);
    picture.hidden = false;
  } else {
    picture.hidden = true;
  }
  $('picker').value = empty ? '' : String(panel.address);
  showFunctions(panel);
}

function showPower() {
  const button = $('power');
  button.hidden = !switchesPower;
  button.classList.toggle('on', power === PowerOn);
  button.textContent = power === PowerOn ? 'Gleisspannung ein'
                     : power === PowerOff ? 'Gleisspannung aus' : 'Gleisspannung ?';
  button.setAttribute('aria-pressed', String(power === PowerOn));
}

// The selected panel's function keys, where the station carries them and the panel drives a
// loco. A latching key switches over on each tap; a momentary one is on while it is held.
function showFunctions(panel) {
  const grid = $('functions');
  const functions = highestFunction > 0 && panel.address !== null ? (panel.functions || []) : [];
  grid.hidden = functions.length === 0;
  if (grid.children.length !== functions.length) {
    grid.textContent = '';
    functions.forEach((_, k) => grid.appendChild(functionKey(k)));
  }
  functions.forEach((fn, k) => {
    const key = grid.children[k];
    key.dataset.number = String(fn.number);
    key.dataset.momentary = String(fn.momentary);
    key.textContent = fn.label ? 'F' + fn.number + ' ' + fn.label : 'F' + fn.number;
    key.title = key.textContent;
    key.classList.toggle('on', fn.on);
    key.classList.toggle('momentary', fn.momentary);
    key.setAttribute('aria-pressed', String(fn.on));
    key.disabled = busy;
  });
}

function functionKey(k) {
  const key = document.createElement('button');
  key.type = 'button';
  key.id = 'function' + k;
  const momentary = () => key.dataset.momentary === 'true';
  const switchTo = (on) => post({ ['F' + key.dataset.number]: on });
  let held = false;
  const release = () => {
    if (!held) return;
    held = false;
    switchTo(false);
  };
  key.addEventListener('pointerdown', (event) => {
    if (!momentary() || key.disabled) return;
    key.setPointerCapture(event.pointerId);
    held = true;
    switchTo(true);
  });
  key.addEventListener('pointerup', release);
  key.addEventListener('pointercancel', release);
  key.addEventListener('keydown', (event) => {
    if (!momentary() || event.repeat || (event.key !== ' ' && event.key !== 'Enter')) return;
    event.preventDefault();
    held = true;
    switchTo(true);
  });
  key.addEventListener('keyup', (event) => {
    if (event.key === ' ' || event.key === 'Enter') release();
  });
  key.addEventListener('click', () => {
    if (momentary()) return;
    const panel = panels[selected];
    const fn = panel && (panel.functions || []).find((f) => String(f.number) === key.dataset.number);
    if (fn) switchTo(!fn.on);
  });
  return key;
}

function fillPicker() {
  const picker = $('picker');
  picker.textContent = '';
  const none = document.createElement('option');
  none.value = '';
  none.textContent = '– Lok wählen –';
  picker.appendChild(none);
  for (const loco of roster) {
    const option = document.createElement('option');
    option.value = String(loco.address);
    option.textContent = loco.name + ' (' + loco.address + ')';
    picker.appendChild(option);
  }
  showSelected();
}

function step(delta) {
  const panel = panels[selected];
  if (!panel) return;
  const next = Math.max(0, Math.min(MaxStep, panel.step + delta));
  if (next !== panel.step) post({ step: next });
}

// The slider: the page places the thumb and decides what a touch means. A tap on the track
// moves PageStep steps towards the tap (never past it), a drag follows the finger, and a touch
// that ends in a scroll of the page (pointercancel) changes nothing; so a stray touch can never
// send full speed.
function showStep(value) {
  const slider = $('step');
  slider.setAttribute('aria-valuenow', String(value));
  slider.querySelector('.thumb').style.left =
    'calc(' + ThumbHalf + 'px + ' + (value / MaxStep) + ' * (100% - ' + (2 * ThumbHalf) + 'px))';
}

function sliderUsable() {
  return $('step').getAttribute('aria-disabled') !== 'true' && panels[selected];
}

// The step under a point of the slider.
function stepAt(clientX) {
  const box = $('step').getBoundingClientRect();
  const fraction = (clientX - box.left - ThumbHalf) / Math.max(1, box.width - 2 * ThumbHalf);
  return Math.round(Math.max(0, Math.min(1, fraction)) * MaxStep);
}

function sliderDown(event) {
  if (!sliderUsable() || (event.pointerType === 'mouse' && event.button !== 0)) return;
  $('step').setPointerCapture(event.pointerId);
  press = { x: event.clientX, step: panels[selected].step, dragging: false, sent: null };
}

function sliderMove(event) {
  if (!press) return;
  if (!press.dragging && Math.abs(event.clientX - press.x) < DragThreshold) return;
  press.dragging = true;
  const value = stepAt(event.clientX);
  showStep(value);
  if (value !== press.sent && value !== panels[selected].step) {
    press.sent = value;
    post({ step: value });
  }
}

function sliderUp(event) {
  if (!press) return;
  const done = press;
  press = null;
  if (done.dragging) return;
  const tapped = stepAt(event.clientX);
  const next = tapped > done.step ? Math.min(tapped, done.step + PageStep)
                                  : Math.max(tapped, done.step - PageStep);
  if (next !== done.step) post({ step: next });
  showSelected();
}

function sliderCancel() {
  press = null;
  showSelected();
}

function sliderKey(event) {
  if (!sliderUsable()) return;
  const deltas = { ArrowRight: 1, ArrowUp: 1, ArrowLeft: -1, ArrowDown: -1,
                   PageUp: PageStep, PageDown: -PageStep };
  if (!(event.key in deltas)) return;
  event.preventDefault();
  step(deltas[event.key]);
}

document.addEventListener('DOMContentLoaded', () => {
  $('faster').addEventListener('click', () => step(1));
  $('slower').addEventListener('click', () => step(-1));
  $('stop').addEventListener('click', () => post({ stop: true }));
  const slider = $('step');
  slider.addEventListener('pointerdown', sliderDown);
  slider.addEventListener('pointermove', sliderMove);
  slider.addEventListener('pointerup', sliderUp);
  slider.addEventListener('pointercancel', sliderCancel);
  slider.addEventListener('keydown', sliderKey);
  $('forward').addEventListener('click', () => post({ forward: true }));
  $('reverse').addEventListener('click', () => post({ forward: false }));
  $('light').addEventListener('click', () => post({ light: !panels[selected].light }));
  $('picker').addEventListener('change', (event) => {
    if (event.target.value !== '') post({ address: Number(event.target.value) });
  });
  $('stopAll').addEventListener('click', () => send({ type: 'stopAll' }));
  $('power').addEventListener('click', () => {
    const id = send({ type: 'power', method: 'post',
                      data: { state: power === PowerOn ? PowerOff : PowerOn } });
    refusals.set(id, selected);
    $('reason').textContent = '';
  });
  connect();
});
