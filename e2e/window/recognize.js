// The program reads images through recognize_image: a barcode, a blank picture
// and bytes that are no image, and the bridge checks the arguments first.
const ean13 = "iVBORw0KGgoAAAANSUhEUgAAAO4AAACAAQAAAAAka2ilAAAACXBIWXMAAAAAAAAAAACdYiYyAAAASUlEQVRIie3WsQkAIRAF0S3guvnpwbUumC5cK8KmC9qBpioz6WtgrM9Kg+FbWM2brCj8lfKPz5/IWgXDMAzDMAzvwYudg+HjeQC3+c6WJKkmIAAAAABJRU5ErkJggg==";
const blank = "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAEAQAAAACBiqPTAAAACXBIWXMAAAAAAAAAAACdYiYyAAAADElEQVQImWP4wACGAA8IA8HaZdEoAAAAAElFTkSuQmCC";
const unreadable = "Could not read this image. Try another photo or enter the details.";
const cases = [
  [{ image: ean13, barcode: true }, { ok: true, value: "4006381333931" }],
  [{ image: blank, barcode: false }, { ok: true, value: "" }],
  [{ image: blank, barcode: true }, { ok: true, value: "" }],
  [{ image: "", barcode: false }, { ok: false, error: unreadable }],
  [{ image: "data:image/png;base64," + blank, barcode: false }, { ok: false, error: unreadable }],
  [{ image: blank }, { ok: false, error: "invalid args `barcode` for command `recognize_image`: command recognize_image missing required key barcode" }],
];
for (const [args, want] of cases) {
  const got = await call("recognize_image", args);
  check(same(got, want), `${JSON.stringify(args).slice(0, 60)}: ${JSON.stringify(got)}`);
}
return { failures };
