import * as os from "os";

const parent = os.Worker.parent;
parent.onmessage = (e) => {
  parent.postMessage({ n: e.data.n + 1 });
  parent.onmessage = null;
};
