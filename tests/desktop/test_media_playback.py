"""What members send plays in the real program's web view: the local service's AAC voice
note and H.264/AAC video reach "playing" and their time advances. Sound goes to
GStreamer's fake audio sink, so no sound device is needed. Both ways of recording an AAC
voice note work in this web view: its media recorder writes AAC in MP4, and its audio
encoder turns samples into AAC frames."""
import os
import unittest

# Before the program starts: every GStreamer pipeline of the web view picks the fake sink.
os.environ.setdefault("GST_PLUGIN_FEATURE_RANK", "fakeaudiosink:MAX")

import test_sign_in_tray as local  # noqa: E402  (its Service: the program is built for those ports)
from harness import BOOTED, DesktopTestCase, wait_for  # noqa: E402

MEDIA = {
    "voice note": ("audio", local.SERVICE + "storage/seed/chat/voice-note.m4a"),
    "video": ("video", local.SERVICE + "storage/seed/chat/video.mp4"),
}

# A button that starts the element, so playback begins from a click as it does for a member.
PREPARE = """
const [tag, src] = arguments;
document.getElementById('media-check')?.remove();
const box = document.createElement('div');
box.id = 'media-check';
box.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647;background:#fff';
const media = document.createElement(tag);
media.src = src;
media.preload = 'auto';
const events = [];
for (const name of ['loadedmetadata', 'playing', 'error', 'ended']) media.addEventListener(name, () => events.push(name));
const button = document.createElement('button');
button.id = 'media-play';
button.textContent = 'Play';
button.style.cssText = 'width:120px;height:40px';
button.addEventListener('click', () => {
  media.play().catch((error) => events.push('refused ' + error.name));
});
box.append(button, media);
document.body.append(box);
window.__media = {media, events};
return media.canPlayType(tag === 'audio' ? 'audio/mp4; codecs="mp4a.40.2"' : 'video/mp4; codecs="avc1.42E01E, mp4a.40.2"');
"""
STATE = """
const {media, events} = window.__media;
return {events, time: media.currentTime, duration: media.duration, error: media.error && media.error.code,
        width: media.videoWidth || 0, height: media.videoHeight || 0, paused: media.paused};
"""

# Records two seconds of a tone through the web view's media recorder with the AAC type,
# from a click (an audio context starts only after one), and decodes the result again.
RECORD = r"""
document.getElementById('record-check')?.remove();
const button = document.createElement('button');
button.id = 'record-check';
button.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647;width:120px;height:40px';
document.body.append(button);
window.__recorded = null;
button.addEventListener('click', () => {
  (async () => {
    const context = new AudioContext();
    await context.resume();
    const tone = context.createOscillator();
    const output = context.createMediaStreamDestination();
    tone.connect(output);
    tone.start();
    const type = 'audio/mp4;codecs=mp4a.40.2';
    const supported = MediaRecorder.isTypeSupported(type);
    const recorder = new MediaRecorder(output.stream, {mimeType: type, audioBitsPerSecond: 64000});
    const parts = [];
    recorder.ondataavailable = (event) => { if (event.data.size > 0) parts.push(event.data); };
    const stopped = new Promise((resolve) => { recorder.onstop = resolve; });
    recorder.start(1000);
    await new Promise((resolve) => setTimeout(resolve, 2000));
    recorder.stop();
    await stopped;
    const bytes = new Uint8Array(await new Blob(parts).arrayBuffer());
    const head = String.fromCharCode(...bytes.subarray(0, 4096));
    const decoded = await context.decodeAudioData(bytes.buffer.slice(0));
    context.close();
    return {supported, type: recorder.mimeType, size: bytes.length, ftyp: head.slice(4, 8),
            aac: head.includes('mp4a'), decodedMs: decoded.duration * 1000};
  })().then((result) => { window.__recorded = result; }, (error) => { window.__recorded = {failed: String(error)}; });
});
return true;
"""
RECORDED = "return window.__recorded"

# Encodes two seconds of a tone with the web view's own audio encoder as AAC.
ENCODE = r"""
const done = arguments[arguments.length - 1];
(async () => {
  const config = {codec: 'mp4a.40.2', sampleRate: 44100, numberOfChannels: 1, bitrate: 64000};
  const supported = (await AudioEncoder.isConfigSupported(config)).supported;
  const chunks = [];
  let description = null;
  let failure = null;
  const encoder = new AudioEncoder({
    output: (chunk, metadata) => {
      chunks.push(chunk.byteLength);
      if (metadata && metadata.decoderConfig && metadata.decoderConfig.description) {
        description = metadata.decoderConfig.description.byteLength;
      }
    },
    error: (error) => { failure = String(error); },
  });
  encoder.configure(config);
  const frames = 4096;
  for (let block = 0; block < 22; block++) {
    const data = new Float32Array(frames);
    for (let i = 0; i < frames; i++) data[i] = 0.3 * Math.sin((2 * Math.PI * 440 * (block * frames + i)) / 44100);
    const audio = new AudioData({format: 'f32-planar', sampleRate: 44100, numberOfFrames: frames, numberOfChannels: 1,
                                 timestamp: Math.round((block * frames * 1e6) / 44100), data});
    encoder.encode(audio);
    audio.close();
  }
  await encoder.flush();
  encoder.close();
  return {supported, chunks: chunks.length, bytes: chunks.reduce((a, b) => a + b, 0), description, failure};
})().then(done, (error) => done({failed: String(error)}));
"""


class MediaPlayback(DesktopTestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = local.Service()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def page(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        s._call("POST", f"/session/{s.id}/timeouts", {"script": 60000})
        return s

    def click(self, s, selector):
        found = s._call("POST", f"/session/{s.id}/element", {"using": "css selector", "value": selector})
        s._call("POST", f"/session/{s.id}/element/{next(iter(found.values()))}/click", {})

    def test_voice_note_and_video_play_and_advance(self):
        s = self.page()
        for name, (tag, src) in MEDIA.items():
            with self.subTest(name):
                self.assertEqual(s.execute(PREPARE, tag, src), "probably", f"the web view can play the {name}")
                wait_for(lambda: "loadedmetadata" in s.execute(STATE)["events"], timeout=20,
                         what=f"the {name}'s metadata")
                self.click(s, "#media-play")
                state = wait_for(lambda: (lambda st: st if "playing" in st["events"] or st["error"] else None)(
                    s.execute(STATE)), timeout=20, what=f"the {name} to play")
                self.assertIsNone(state["error"], f"the {name} fails: {state}")
                self.assertNotIn("refused", " ".join(state["events"]))
                start = s.execute(STATE)["time"]
                later = wait_for(lambda: (lambda st: st if st["time"] >= start + 0.5 else None)(s.execute(STATE)),
                                 timeout=20, what=f"the {name}'s time to advance")
                self.assertFalse(later["paused"])
                if tag == "video":
                    self.assertEqual((later["width"], later["height"]), (640, 360))
                    self.assertAlmostEqual(later["duration"], 12.0, delta=0.1)
                else:
                    self.assertAlmostEqual(later["duration"], 4.2, delta=0.1)

    def test_both_ways_of_recording_aac_work_in_this_web_view(self):
        s = self.page()
        self.assertTrue(s.execute(RECORD))
        self.click(s, "#record-check")
        recorded = wait_for(lambda: s.execute(RECORDED), timeout=30, what="the recording")
        self.assertNotIn("failed", recorded, recorded)
        self.assertTrue(recorded["supported"])
        self.assertEqual((recorded["ftyp"], recorded["aac"]), ("ftyp", True), recorded)
        self.assertAlmostEqual(recorded["decodedMs"], 2000, delta=300)

        encoded = s.execute_async(ENCODE)
        self.assertNotIn("failed", encoded, encoded)
        self.assertIsNone(encoded["failure"])
        self.assertTrue(encoded["supported"])
        # 22 blocks of 4,096 samples are 88 AAC frames of 1,024.
        self.assertEqual(encoded["chunks"], 88)
        self.assertEqual(encoded["description"], 2, "the AAC decoder configuration comes with the first frame")


if __name__ == "__main__":
    unittest.main()
