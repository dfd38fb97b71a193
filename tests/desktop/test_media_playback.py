"""What members send plays in the real program's web view: the local service's AAC voice
note and H.264/AAC video reach "playing" and their time advances. Sound goes to
GStreamer's fake audio sink, so no sound device is needed. Voice notes are recorded here
through the web view's audio encoder (its media recorder's MP4 files do not play
elsewhere), so that encoder must turn samples into AAC frames."""
import base64
import os
import struct
import subprocess
import unittest

# Before the program starts: every GStreamer pipeline of the web view picks the fake sink.
os.environ.setdefault("GST_PLUGIN_FEATURE_RANK", "fakeaudiosink:MAX")

from local_service import SERVICE, ServiceCase  # noqa: E402  (the program is built for those ports)
from harness import BOOTED, wait_for  # noqa: E402

MEDIA = {
    "voice note": ("audio", SERVICE + "storage/seed/chat/voice-note.m4a"),
    "video": ("video", SERVICE + "storage/seed/chat/video.mp4"),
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

# Encodes two seconds of a tone with the web view's own audio encoder as AAC and writes it
# into MP4 the way the recorder does (the same muxer library, frames timed by their place),
# then decodes the file again. The muxer's script goes in front of this one.
MUXER_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "node_modules",
                            "mp4-muxer", "build", "mp4-muxer.js")
ENCODE = r"""
const done = arguments[arguments.length - 1];
(async () => {
  const rate = 44100;
  const config = {codec: 'mp4a.40.2', sampleRate: rate, numberOfChannels: 1, bitrate: 64000};
  const supported = (await AudioEncoder.isConfigSupported(config)).supported;
  const target = new Mp4Muxer.ArrayBufferTarget();
  const muxer = new Mp4Muxer.Muxer({target, audio: {codec: 'aac', numberOfChannels: 1, sampleRate: rate},
                                    fastStart: 'in-memory', firstTimestampBehavior: 'offset'});
  const frameUs = 1024 * 1e6 / rate;
  let frames = 0;
  let description = null;
  let failure = null;
  const kinds = new Set();
  const encoder = new AudioEncoder({
    output: (chunk, metadata) => {
      kinds.add(chunk.type);
      if (metadata && metadata.decoderConfig && metadata.decoderConfig.description) {
        description = metadata.decoderConfig.description.byteLength;
      }
      const data = new Uint8Array(chunk.byteLength);
      chunk.copyTo(data);
      muxer.addAudioChunkRaw(data, chunk.type, frames * frameUs, frameUs, metadata);
      frames += 1;
    },
    error: (error) => { failure = String(error); },
  });
  encoder.configure(config);
  const block = 4096;
  for (let n = 0; n < 22; n++) {
    const samples = new Float32Array(block);
    for (let i = 0; i < block; i++) samples[i] = 0.3 * Math.sin((2 * Math.PI * 440 * (n * block + i)) / rate);
    const audio = new AudioData({format: 'f32-planar', sampleRate: rate, numberOfFrames: block, numberOfChannels: 1,
                                 timestamp: Math.round((n * block * 1e6) / rate), data: samples});
    encoder.encode(audio);
    audio.close();
  }
  await encoder.flush();
  encoder.close();
  muxer.finalize();
  const bytes = new Uint8Array(target.buffer);
  const decoded = await new OfflineAudioContext(1, 1, rate).decodeAudioData(bytes.buffer.slice(0));
  let text = '';
  for (const byte of bytes) text += String.fromCharCode(byte);
  return {supported, frames, description, failure, kinds: [...kinds], decodedMs: decoded.duration * 1000, mp4: btoa(text)};
})().then(done, (error) => done({failed: String(error)}));
"""

class MediaPlayback(ServiceCase):
    def page(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        s.set_script_timeout(60000)
        return s

    def test_voice_note_and_video_play_and_advance(self):
        s = self.page()
        for name, (tag, src) in MEDIA.items():
            with self.subTest(name):
                self.assertEqual(s.execute(PREPARE, tag, src), "probably", f"the web view can play the {name}")
                wait_for(lambda: "loadedmetadata" in s.execute(STATE)["events"],
                         what=f"the {name}'s metadata")
                s.click("#media-play")
                state = wait_for(lambda: (lambda st: st if "playing" in st["events"] or st["error"] else None)(
                    s.execute(STATE)), what=f"the {name} to play")
                self.assertIsNone(state["error"], f"the {name} fails: {state}")
                self.assertNotIn("refused", " ".join(state["events"]))
                start = s.execute(STATE)["time"]
                later = wait_for(lambda: (lambda st: st if st["time"] >= start + 0.5 else None)(s.execute(STATE)),
                                 what=f"the {name}'s time to advance")
                self.assertFalse(later["paused"])
                if tag == "video":
                    self.assertEqual((later["width"], later["height"]), (640, 360))
                    self.assertAlmostEqual(later["duration"], 12.0, delta=0.1)
                else:
                    self.assertAlmostEqual(later["duration"], 4.2, delta=0.1)

    def test_the_audio_encoder_writes_aac_in_this_web_view(self):
        s = self.page()
        # The recorder knows this web view by its engine and platform, and records through the encoder.
        agent = s.execute("return navigator.userAgent")
        self.assertRegex(agent, r"AppleWebKit/.*")
        self.assertIn("Linux", agent)
        self.assertNotRegex(agent, r"(Chrome|Chromium|Edg)/")

        with open(MUXER_SCRIPT, encoding="utf-8") as source:
            encoded = s.execute_async(source.read() + ENCODE)
        self.assertNotIn("failed", encoded, encoded)
        self.assertIsNone(encoded["failure"])
        self.assertTrue(encoded["supported"])
        # 22 blocks of 4,096 samples are 88 AAC frames of 1,024, each a whole (key) frame.
        self.assertEqual((encoded["frames"], encoded["kinds"]), (88, ["key"]))
        self.assertEqual(encoded["description"], 2, "the AAC decoder configuration comes with the first frame")
        self.assertAlmostEqual(encoded["decodedMs"], 88 * 1024 / 44.1, delta=100)

        mp4 = base64.b64decode(encoded["mp4"])
        self.assertLess(mp4.find(b"moov"), mp4.find(b"mdat"), "the index comes before the sound")
        # Each frame lasts its 1,024 samples: a player that follows the frames' times
        # plays them one after the other, none stacked on another's instant.
        stts = mp4.find(b"stts")
        entries = struct.unpack(">I", mp4[stts + 8:stts + 12])[0]
        runs = [struct.unpack(">II", mp4[stts + 12 + 8 * i:stts + 20 + 8 * i]) for i in range(entries)]
        self.assertEqual({delta for _, delta in runs}, {1024}, runs)
        self.assertEqual(sum(count for count, _ in runs), 88)

        # GStreamer, as another player would, reads the whole file back.
        path = os.path.join(self.home.root, "voice-note.m4a")
        with open(path, "wb") as out:
            out.write(mp4)
        played = subprocess.run(
            ["gst-launch-1.0", "-q", "filesrc", f"location={path}", "!", "qtdemux", "!", "aacparse", "!",
             "avdec_aac", "!", "audioconvert", "!", "wavenc", "!", "filesink", f"location={path}.wav"],
            capture_output=True, text=True, timeout=60)
        self.assertEqual(played.returncode, 0, played.stderr)
        with open(f"{path}.wav", "rb") as wav:
            header = wav.read(44)
        channels, rate = struct.unpack("<HI", header[22:28])
        bits = struct.unpack("<H", header[34:36])[0]
        data_bytes = struct.unpack("<I", header[40:44])[0]
        self.assertAlmostEqual(data_bytes / (bits // 8 * channels * rate) * 1000, 88 * 1024 / 44.1, delta=100)

if __name__ == "__main__":
    unittest.main()
