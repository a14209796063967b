// Standard input passes through here before the protocol transport sees it: at
// most 10 MiB may wait for its line end. A longer line trips the guard, which
// forwards nothing more; the connector then closes the connection.

import { Transform, type TransformCallback } from "node:stream";

export const MAX_PENDING_LINE_BYTES = 10 * 1024 * 1024;

export class LineGuard extends Transform {
  private pending = 0;
  private tripped = false;

  constructor(
    private readonly onOverflow: () => void,
    private readonly limit: number = MAX_PENDING_LINE_BYTES,
  ) {
    super();
  }

  override _transform(chunk: Buffer, _encoding: BufferEncoding, done: TransformCallback): void {
    if (this.tripped) return done();
    // Every line end in the chunk closes the line before it; each line's part
    // waiting so far must stay within the limit, and so must the unfinished tail.
    let pending = this.pending;
    let start = 0;
    for (let end = chunk.indexOf(0x0a); end !== -1; end = chunk.indexOf(0x0a, start)) {
      if (pending + end - start > this.limit) return this.trip(done);
      pending = 0;
      start = end + 1;
    }
    pending += chunk.length - start;
    if (pending > this.limit) return this.trip(done);
    this.pending = pending;
    done(null, chunk);
  }

  private trip(done: TransformCallback): void {
    this.tripped = true;
    done();
    this.onOverflow();
  }
}
