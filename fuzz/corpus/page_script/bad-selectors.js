var r = [];
['a:hover', 'a + b', '', '[', '#', 'a >', 'div div div div div div div div div div p', '*[id]', '[href$=".png" ]'].forEach(function (s) {
  try { r.push(document.querySelectorAll(s).length); } catch (e) { r.push(e.name); }
});
r.join();
