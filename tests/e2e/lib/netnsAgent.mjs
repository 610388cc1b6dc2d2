// Runs inside another station's network namespace and makes the test
// process's requests there (its loopback is out of the test process's reach):
// one JSON line in, one JSON line out, matched by id. Ends with its input.
import { request } from 'node:http';
import { connect } from 'node:net';
import { createInterface } from 'node:readline';

const reply = (message) => process.stdout.write(`${JSON.stringify(message)}\n`);

function listens({ port, host }) {
  return new Promise((resolve) => {
    const socket = connect(port, host);
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

// A connection of its own each time: a kept one may belong to a relay that restarted since.
function fetchInside({ url, method = 'GET', headers = {}, body }) {
  return new Promise((resolve, reject) => {
    const req = request(url, { method, headers, agent: false }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (d) => (text += d));
      res.on('end', () => resolve({ status: res.statusCode, body: text }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end(body);
  });
}

createInterface({ input: process.stdin })
  .on('line', async (line) => {
    const { id, op, ...args } = JSON.parse(line);
    try {
      reply({ id, result: op === 'listens' ? await listens(args) : await fetchInside(args) });
    } catch (error) {
      reply({ id, error: error.message });
    }
  })
  .on('close', () => process.exit(0));
reply({ ready: true });
