for (var i = 0; i < 2000; i++) { try { setTimeout(function () {}, 100000); } catch (e) { break; } }
