// Silero VAD probabilities from the published ONNX file, by ONNX Runtime's
// Node binding: the independent reference for our network on real weights.
// Usage: node silero_onnx_reference.js BINDING MODEL AUDIO.f32 OUT.f32
// AUDIO holds 16 kHz float32 samples, a whole number of 512-sample chunks;
// each run gets the last 64 samples of the chunk before (zeros at first) in
// front, and the recurrent state goes from run to run.
'use strict';
const fs = require('fs');

class Tensor {
  constructor(type, data, dims) {
    this.type = type;
    this.data = data;
    this.dims = dims;
    this.location = 'cpu';
  }
}

async function main() {
  const [bindingPath, modelPath, audioPath, outPath] = process.argv.slice(2);
  const binding = require(bindingPath);
  binding.initOrtOnce(3, Tensor, true);
  const session = new binding.InferenceSession();
  await session.loadModel(modelPath, { intraOpNumThreads: 1, interOpNumThreads: 1 });
  const bytes = fs.readFileSync(audioPath);
  const audio = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
  const chunks = audio.length / 512;
  let state = new Float32Array(2 * 128);
  let context = new Float32Array(64);
  const probabilities = new Float32Array(chunks);
  const sr = new BigInt64Array([16000n]);
  for (let k = 0; k < chunks; ++k) {
    const input = new Float32Array(576);
    input.set(context, 0);
    input.set(audio.subarray(512 * k, 512 * (k + 1)), 64);
    context = input.slice(576 - 64);
    const out = session.run(
      { input: new Tensor('float32', input, [1, 576]), state: new Tensor('float32', state, [2, 1, 128]),
        sr: new Tensor('int64', sr, []) },
      { output: null, stateN: null }, {});
    probabilities[k] = out.output.data[0];
    state = new Float32Array(out.stateN.data);
  }
  fs.writeFileSync(outPath, Buffer.from(probabilities.buffer));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
