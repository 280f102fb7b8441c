/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The browser throttle: shows the desk's eight panels as the desk reports them over the JSON
   WebSocket, and drives the selected one. Everything it shows comes from the desk; a tap only
   asks, and the desk's answer (or its refusal) is what the page then shows. */
'use strict';

const token = new URLSearchParams(location.search).get('token') || '';
const MaxStep = 14;
let socket = null;
let nextId = 1;
let busy = false;
let selected = 0;
let panels = [];
let roster = [];
const refusals = new Map(); // message id -> panel it was about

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
  socket.onmessage = (event) => receive(JSON.parse(event.data));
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
      showBusy();
      break;
    case 'desk':
      busy = message.data.busy;
      showBusy();
      break;
    case 'roster':
      roster = message.data;
      fillPicker();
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

function showBusy() {
  if (busy) {
    setStatus('Pult belegt: am Pult ist ein Dialog offen.', 'busy');
  } else {
    setStatus('Verbunden mit dem Pult');
  }
  // Stop all stays: it goes through even while a dialog holds the desk.
  for (const id of ['slower', 'faster', 'reverse', 'forward', 'light', 'step', 'picker']) {
    $(id).disabled = busy;
  }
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
  $('step').value = panel.step;
  $('forward').classList.toggle('on', panel.forward);
  $('reverse').classList.toggle('on', !panel.forward);
  $('light').classList.toggle('on', panel.light);
  $('light').textContent = panel.light ? 'Licht an' : 'Licht aus';
  for (const id of ['slower', 'faster', 'reverse', 'forward', 'light', 'step']) {
    $(id).disabled = busy || empty;
  }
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

document.addEventListener('DOMContentLoaded', () => {
  $('faster').addEventListener('click', () => step(1));
  $('slower').addEventListener('click', () => step(-1));
  $('step').addEventListener('change', (event) => post({ step: Number(event.target.value) }));
  $('forward').addEventListener('click', () => post({ forward: true }));
  $('reverse').addEventListener('click', () => post({ forward: false }));
  $('light').addEventListener('click', () => post({ light: !panels[selected].light }));
  $('picker').addEventListener('change', (event) => {
    if (event.target.value !== '') post({ address: Number(event.target.value) });
  });
  $('stopAll').addEventListener('click', () => send({ type: 'stopAll' }));
  connect();
});
