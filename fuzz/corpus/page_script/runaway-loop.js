try { for (;;) {} } catch (e) {}
